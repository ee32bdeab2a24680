// The wrapped calls: each asks whether it is the one to fail, then calls the
// C library's own (__real_), which the linker gives it.
#include "fault_calls.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>

namespace d88test {

namespace {

// Every wrapper puts its call to fails() before the C library sees it, and that one function both
// counts and chooses. The single Watch behind it is shared by all wrappers: watchCalls() resets
// and arms it, callsSeen() disarms it but keeps the counts, and faultMet() can still be asked
// afterwards. Until the fault is met, calls are held against its name, path and occurrence; from
// then on only the entries of its then list can fail one. A fault without an error lets its call
// through, and after() then runs the deed.
struct Watch {
    bool on = false;
    CallFault fault;
    std::map<std::string, int> seen;
    // Counts only the calls that pass both the name and the path test, while seen counts them
    // whatever their path.
    int matching = 0;
    bool met = false;
    // Runs parallel to fault.then, one flag an entry, so a call listed twice there fails twice.
    std::vector<bool> laterMet;
};

Watch& watch()
{
    static Watch w;
    return w;
}

bool endsWith(const char* path, const std::string& tail)
{
    const size_t length = std::strlen(path);
    // The length test comes first, or a short path would be read from before its start. For
    // "out/PROG" and "PROG" the comparison begins at byte 4; "MYPROG" matches too.
    return length >= tail.size() &&
           std::memcmp(path + length - tail.size(), tail.data(), tail.size()) == 0;
}

// Counts the call; true, with errno set, when it is the one to fail.
bool fails(const char* call, const char* path = nullptr)
{
    Watch& w = watch();
    if (!w.on) {
        return false;
    }
    // Counted before any decision, so the calls made to fail are in callsSeen() as well.
    ++w.seen[call];
    if (w.met) {
        for (size_t k = 0; k < w.fault.then.size(); ++k) {
            if (!w.laterMet[k] && w.fault.then[k].call == call) {
                w.laterMet[k] = true;
                errno = w.fault.then[k].error;
                return true;
            }
        }
        return false;
    }
    // An empty fault.call equals no wrapper's name, so such a watch only counts.
    if (w.fault.call != call) {
        return false;
    }
    // Wrappers that have only a descriptor pass no path, so a fault with a path never falls on
    // close or write.
    if (!w.fault.path.empty() && (path == nullptr || !endsWith(path, w.fault.path))) {
        return false;
    }
    // With path "PROG" and occurrence 2, opening DISK, PROG, PROG leaves matching at 0, 1, 2, and
    // the third call is the one met.
    if (++w.matching != w.fault.occurrence) {
        return false;
    }
    // Set before the error is looked at, since a fault with error 0 must also count as met, for
    // after() and for the then list.
    w.met = true;
    if (w.fault.error == 0) {
        return false;
    }
    errno = w.fault.error;
    return true;
}

// After a call that went through: the fault's deed, if this was its call.
void after(const char* call, const char* path)
{
    Watch& w = watch();
    if (w.on && w.met && w.fault.error == 0 && w.fault.after != nullptr && w.fault.call == call) {
        auto* const deed = w.fault.after;
        // Cleared before the deed runs: a mkdir or open64 made by the deed may come back through
        // here and would start it again.
        w.fault.after = nullptr;
        deed(path);
    }
}

} // namespace

const std::vector<std::string>& wrappedCalls()
{
    // As the build wraps them (tests/CMakeLists.txt).
    static const std::vector<std::string> calls = [] {
        std::vector<std::string> names;
        std::istringstream list(D88CUT_WRAPPED_CALLS);
        for (std::string name; list >> name;) {
            names.push_back(name);
        }
        return names;
    }();
    return calls;
}

void watchCalls(const CallFault& fault)
{
    Watch& w = watch();
    w = Watch{};
    w.fault = fault;
    // Must be as long as fault.then, because fails() indexes both with the same k.
    w.laterMet.assign(fault.then.size(), false);
    w.on = true;
}

std::map<std::string, int> callsSeen()
{
    // The counts stay until the next watchCalls(), but calls the test makes from here on are not
    // added.
    watch().on = false;
    return watch().seen;
}

bool faultMet()
{
    return watch().met;
}

} // namespace d88test

using d88test::after;
using d88test::fails;

// The buffers' types do not matter to the linker: void* for each. The names
// are the linker's own for a wrapped call and the call it wraps.
// NOLINTBEGIN(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp,
// readability-identifier-naming)
extern "C" {
int __real_open64(const char* path, int flags, ...);
int __real_openat64(int dirfd, const char* path, int flags, ...);
int __real_close(int fd);
int __real_fstat64(int fd, void* info);
int __real_fstatat64(int dirfd, const char* path, void* info, int flags);
int __real_stat64(const char* path, void* info);
int __real_mkdir(const char* path, mode_t mode);
int __real_rmdir(const char* path);
int __real_unlink(const char* path);
int __real_unlinkat(int dirfd, const char* path, int flags);
ssize_t __real_pread64(int fd, void* buffer, size_t count, off64_t offset);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_ftruncate64(int fd, off64_t length);
DIR* __real_opendir(const char* path);
dirent64* __real_readdir64(DIR* folder);
char* __real_getcwd(char* out, size_t size);

int __wrap_open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The caller passes a mode only with O_CREAT; reading an argument that was not given is
    // undefined.
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    if (fails("open64", path)) {
        return -1;
    }
    const int fd = __real_open64(path, flags, mode);
    if (fd >= 0) {
        after("open64", path);
    }
    return fd;
}

int __wrap_openat64(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    return fails("openat64", path) ? -1 : __real_openat64(dirfd, path, flags, mode);
}

int __wrap_close(int fd)
{
    // The descriptor is let go as a failed close lets it go on Linux.
    if (fails("close")) {
        // The real close may change errno, so the fault's error is kept across it.
        const int error = errno;
        (void)__real_close(fd);
        errno = error;
        return -1;
    }
    return __real_close(fd);
}

int __wrap_fstat64(int fd, void* info)
{
    return fails("fstat64") ? -1 : __real_fstat64(fd, info);
}

int __wrap_fstatat64(int dirfd, const char* path, void* info, int flags)
{
    // The path is matched as the caller wrote it, relative to dirfd and not resolved.
    return fails("fstatat64", path) ? -1 : __real_fstatat64(dirfd, path, info, flags);
}

int __wrap_stat64(const char* path, void* info)
{
    return fails("stat64", path) ? -1 : __real_stat64(path, info);
}

int __wrap_mkdir(const char* path, mode_t mode)
{
    if (fails("mkdir", path)) {
        return -1;
    }
    const int made = __real_mkdir(path, mode);
    // A mkdir that really fails, say on a folder already there, sets off no deed.
    if (made == 0) {
        after("mkdir", path);
    }
    return made;
}

int __wrap_rmdir(const char* path)
{
    return fails("rmdir", path) ? -1 : __real_rmdir(path);
}

int __wrap_unlink(const char* path)
{
    return fails("unlink", path) ? -1 : __real_unlink(path);
}

int __wrap_unlinkat(int dirfd, const char* path, int flags)
{
    return fails("unlinkat", path) ? -1 : __real_unlinkat(dirfd, path, flags);
}

ssize_t __wrap_pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    return fails("pread64") ? -1 : __real_pread64(fd, buffer, count, offset);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count)
{
    // A failed write puts nothing in the file, not even a part of the buffer.
    return fails("write") ? -1 : __real_write(fd, buffer, count);
}

int __wrap_ftruncate64(int fd, off64_t length)
{
    return fails("ftruncate64") ? -1 : __real_ftruncate64(fd, length);
}

DIR* __wrap_opendir(const char* path)
{
    return fails("opendir", path) ? nullptr : __real_opendir(path);
}

dirent64* __wrap_readdir64(DIR* folder)
{
    // Null alone also means the end of the folder; only the errno set by fails() tells the caller
    // that this is an error.
    return fails("readdir64") ? nullptr : __real_readdir64(folder);
}

char* __wrap_getcwd(char* out, size_t size)
{
    return fails("getcwd") ? nullptr : __real_getcwd(out, size);
}
}
// NOLINTEND(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp,
// readability-identifier-naming)
