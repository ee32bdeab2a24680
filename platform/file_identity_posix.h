// A file's identity on POSIX, from the status of the open file: its device
// and inode, said once for every POSIX side.
#ifndef D88CUT_PLATFORM_FILE_IDENTITY_POSIX_H
#define D88CUT_PLATFORM_FILE_IDENTITY_POSIX_H

#include "image_file.h"

#include <sys/stat.h>

inline FileIdentity identityOf(const struct stat& info)
{
    FileIdentity id;
    id.volume = static_cast<uint64_t>(info.st_dev);
    id.indexLow = static_cast<uint64_t>(info.st_ino);
    id.known = true;
    return id;
}

#endif
