#include "file_identity_posix.h"
#include "folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char PATH_SEPARATOR = '/';
const size_t NAME_UNITS_MAX = 255;

size_t nameUnits(const char* /*name*/, size_t bytes)
{
    return bytes;
}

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

NativeFolder makeNewFolder(const char* path, int* error)
{
    if (::mkdir(path, 0777) != 0) {
        *error = errno;
        return NO_FOLDER;
    }
    // Opened at once, the name taken only while it is a folder and no link
    // (one put there since is not followed: ELOOP): the files are made
    // through this descriptor, never by the path again.
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        return fd;
    }
    *error = errno == ELOOP ? ENOTDIR : errno;
    // Gone again if it is still the empty folder made; a link is not removed.
    (void)::rmdir(path);
    return NO_FOLDER;
}

void closeFolder(NativeFolder folder)
{
    if (folder != NO_FOLDER) {
        (void)::close(static_cast<int>(folder));
    }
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
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int reason = errno;
            each(context, name, ListedKind::Unknown, reason);
        } else {
            each(context, name, S_ISDIR(info.st_mode) ? ListedKind::Folder : ListedKind::Other, 0);
        }
    }
    const int reason = errno;
    ::closedir(folder);
    if (reason != 0) {
        *error = reason;
        return false;
    }
    return true;
}

NativeFile createNewFile(NativeFolder folder, const char* name, FileIdentity* identity, int* error,
                         int* removeError)
{
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, as
    // for the command line's files.
    static bool sizeLimitSignalIgnored = false;
    if (!sizeLimitSignalIgnored) {
        (void)::signal(SIGXFSZ, SIG_IGN);
        sizeLimitSignalIgnored = true;
    }
    *removeError = 0;
    const int dir = static_cast<int>(folder);
    // O_EXCL: a name that is there, a link even, fails with EEXIST.
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return NO_FILE;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = errno;
        ::close(fd);
        // Not left behind as an empty file that looks cut.
        if (::unlinkat(dir, name, 0) != 0) {
            *removeError = errno;
        }
        return NO_FILE;
    }
    *identity = identityOf(info);
    return fd;
}

NativeFile reopenOwnFile(NativeFolder folder, const char* name, const FileIdentity& own, int* error)
{
    const int fd =
        ::openat(static_cast<int>(folder), name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? EEXIST : errno;
        return NO_FILE;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !sameFile(identityOf(info), own)) {
        *error = known ? EEXIST : errno;
        ::close(fd);
        return NO_FILE;
    }
    return fd;
}

bool folderEntryIs(NativeFolder folder, const char* name, const FileIdentity& identity)
{
    struct stat info {};
    if (::fstatat(static_cast<int>(folder), name, &info, 0) != 0) {
        return false;
    }
    return sameFile(identityOf(info), identity);
}

bool removeFromFolder(NativeFolder folder, const char* name, int* error)
{
    if (::unlinkat(static_cast<int>(folder), name, 0) != 0) {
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
