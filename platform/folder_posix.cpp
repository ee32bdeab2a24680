#include "file_identity_posix.h"
#include "folder.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char PATH_SEPARATOR = '/';

bool absolutePath(const char* path, char* out, size_t capacity, int* error)
{
    const size_t length = std::strlen(path);
    if (path[0] == '/') {
        if (length + 1 > capacity) {
            *error = ENAMETOOLONG;
            return false;
        }
        std::memcpy(out, path, length + 1);
        return true;
    }
    if (::getcwd(out, capacity) == nullptr) {
        *error = errno;
        return false;
    }
    const size_t folder = std::strlen(out);
    const bool slash = folder > 0 && out[folder - 1] == '/';
    if (folder + (slash ? 0 : 1) + length + 1 > capacity) {
        *error = ENAMETOOLONG;
        return false;
    }
    if (!slash) {
        out[folder] = '/';
    }
    std::memcpy(out + folder + (slash ? 0 : 1), path, length + 1);
    return true;
}

bool storedName(const char* path, char* out, size_t capacity)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const size_t length = std::strlen(name);
    if (length == 0 || length + 1 > capacity) {
        return false;
    }
    std::memcpy(out, name, length + 1);
    return true;
}

bool makeFolder(const char* path, bool* made, int* error)
{
    *made = false;
    if (::mkdir(path, 0777) == 0) {
        *made = true;
        return true;
    }
    const int reason = errno;
    struct stat status {};
    if (reason == EEXIST && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        return true;
    }
    *error = reason;
    return false;
}

bool removeEmptyFolder(const char* path)
{
    return ::rmdir(path) == 0;
}

bool exactPath(const char* absolute, char* out, size_t capacity, int* error)
{
    const size_t length = std::strlen(absolute);
    if (length + 1 > capacity) {
        *error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, absolute, length + 1);
    return true;
}

bool inspectEntry(const char* path, EntryKind* kind, FileIdentity* identity, int* error)
{
    // Non-blocking, so that a FIFO without a writer answers instead of
    // holding the drop.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known) {
        *error = errno;
    }
    ::close(fd);
    if (!known) {
        return false;
    }
    *kind = S_ISREG(info.st_mode)   ? EntryKind::File
            : S_ISDIR(info.st_mode) ? EntryKind::Folder
                                    : EntryKind::Other;
    *identity = identityOf(info);
    return true;
}

bool listFolder(const char* path, FolderEntryCallback each, void* context, int* error)
{
    DIR* folder = ::opendir(path);
    if (folder == nullptr) {
        *error = errno;
        return false;
    }
    const int fd = ::dirfd(folder);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        // Asked without following a link: a link to a folder is not walked
        // into, as it may lead back up the tree.
        struct stat info {};
        const bool isFolder =
            ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        each(context, name, isFolder);
    }
    const int reason = errno;
    ::closedir(folder);
    if (reason != 0) {
        *error = reason;
        return false;
    }
    return true;
}

int openFailureReason(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat status {};
    int reason = EIO;
    if (::fstat(fd, &status) == 0) {
        // What the reader refuses: it reads at positions, which a folder, a
        // pipe or a socket has none of.
        reason = S_ISDIR(status.st_mode) ? EISDIR : S_ISREG(status.st_mode) ? EIO : ESPIPE;
    }
    ::close(fd);
    return reason;
}
