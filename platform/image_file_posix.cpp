#include "file_identity_posix.h"
#include "image_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Tracks lie up to 4 GiB into a file; a 32-bit off_t could not reach them.
static_assert(sizeof(off_t) >= 8, "build with 64-bit file offsets (_FILE_OFFSET_BITS=64)");

NativeFile openImageFile(const char* path, FileIdentity* identity)
{
    // Non-blocking, so that a FIFO without a writer is refused, not waited on.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return NO_FILE;
    }
    // A track walk reads at many positions: a directory, a pipe or a socket
    // has none to read at. Devices (/dev/zero) are read like files.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
        S_ISSOCK(info.st_mode)) {
        ::close(fd);
        return NO_FILE;
    }
    // A device's reads wait as reads should; a file's never do.
    if (!S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return NO_FILE;
    }
    *identity = identityOf(info);
    return fd;
}

void closeImageFile(NativeFile file)
{
    if (file != NO_FILE) {
        ::close(static_cast<int>(file));
    }
}

int64_t readImageFileAt(NativeFile file, int64_t offset, uint8_t* dest, size_t count, int* error)
{
    for (;;) {
        const ssize_t got =
            ::pread(static_cast<int>(file), dest, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

FileIdentity identifyFile(NativeFile file, int* error)
{
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) {
        *error = errno;
        return FileIdentity{};
    }
    return identityOf(info);
}
