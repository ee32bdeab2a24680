#include "folder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool enterFolder(const char* path, int* error)
{
    if (::chdir(path) != 0) {
        *error = errno;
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
