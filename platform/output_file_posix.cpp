#include "file_identity_posix.h"
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NativeFile openOutputFile(const char* name, FileIdentity* identity, int* error)
{
    // Past a file size limit (ulimit -f) a write then fails with EFBIG, and
    // the file is emptied as after any failed write, instead of the signal
    // ending the run with the file half written.
    // A plain flag, not a guarded static: the guard would link in the C++
    // runtime's exception support and triple the tool's size.
    static bool sizeLimitSignalIgnored = false;
    if (!sizeLimitSignalIgnored) {
        (void)::signal(SIGXFSZ, SIG_IGN);
        sizeLimitSignalIgnored = true;
    }
    // No O_TRUNC: the file may be the image, which only its identity tells.
    // Non-blocking, so that a FIFO without a reader fails (ENXIO) instead of
    // holding the run forever.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *error = errno;
        return NO_FILE;
    }
    struct stat info {};
    // A FIFO with a reader or a device (/dev/null) is written as it asks,
    // waiting when it must; a file's writes never wait.
    if (::fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, 0) != 0)) {
        *error = errno;
        ::close(fd);
        return NO_FILE;
    }
    *identity = identityOf(info);
    return fd;
}

bool replaceOutputFile(NativeFile file, const uint8_t* bytes, size_t size, int* error)
{
    const int fd = static_cast<int>(file);
    // A device (/dev/null, /dev/full) has no length to cut: EINVAL.
    if (::ftruncate(fd, 0) != 0 && errno != EINVAL) {
        *error = errno;
        return false;
    }
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = errno;
            return false;
        }
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

bool emptyOutputFile(NativeFile file, int* error)
{
    // A device or a FIFO keeps nothing to empty: EINVAL.
    if (::ftruncate(static_cast<int>(file), 0) != 0 && errno != EINVAL) {
        *error = errno;
        return false;
    }
    return true;
}

bool closeOutputFile(NativeFile file, int* error)
{
    if (::close(static_cast<int>(file)) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

bool namesFile(const char* name, const FileIdentity& identity)
{
    struct stat info {};
    if (::stat(name, &info) != 0) {
        return false;
    }
    return sameFile(identityOf(info), identity);
}

bool removeOutputFile(const char* name, int* error)
{
    if (::unlink(name) != 0) {
        *error = errno;
        return false;
    }
    return true;
}
