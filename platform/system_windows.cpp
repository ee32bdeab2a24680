/*
 * Turns UTF-8 paths into the wide form that CreateFileW opens, and Windows error codes into errno
 * values. A path is decoded, made full by the system unless it is already extended, and then
 * passed to longPathForm, which picks the form to open. The scratch buffers are static and shared
 * by all calls, so calls must not overlap, and a wideName result lasts only until the next one.
 */
#include "system_windows.h"
#include "long_path.h"
#include "wtf8.h"

#include <cerrno>
#include <cstdint>
#include <windows.h>

// The casts below give the same buffers to the W functions and to the uint16_t path code.
static_assert(sizeof(wchar_t) == sizeof(uint16_t), "Windows wide text is UTF-16");

const wchar_t* widePath(const char* path, wchar_t* out, size_t capacity)
{
    // Static scratch paths: the tool opens one file at a time.
    static wchar_t typed[WIDE_PATH_CAPACITY];
    static wchar_t full[WIDE_PATH_CAPACITY];
    auto* const typedUnits = reinterpret_cast<uint16_t*>(typed);
    if (utf8ToWide(path, typedUnits, WIDE_PATH_CAPACITY) < 0) {
        return nullptr;
    }
    const wchar_t* made = typed;
    if (!isExtendedPath(typedUnits)) {
        const DWORD length = GetFullPathNameW(typed, WIDE_PATH_CAPACITY, full, nullptr);
        // On success the length leaves out the NUL; 0 is a failure, and a buffer too small gives
        // the size needed, with no usable path in full.
        if (length == 0 || length >= WIDE_PATH_CAPACITY) {
            return nullptr;
        }
        made = full;
    }
    // For a.d88 in a deep folder with a full path of 300 units, out gets 304 with the prefix;
    // below 248, the path as typed.
    const int64_t written = longPathForm(typedUnits, reinterpret_cast<const uint16_t*>(made),
                                         reinterpret_cast<uint16_t*>(out), capacity);
    return written < 0 ? nullptr : out;
}

const wchar_t* wideName(const char* path)
{
    static wchar_t wide[WIDE_PATH_CAPACITY];
    return widePath(path, wide, WIDE_PATH_CAPACITY);
}

int errnoFromWindowsError(unsigned long code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANT_ACCESS_FILE:
        return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    // Another program holds the file open without sharing it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    // Cutting a file while a view of it is mapped fails with this.
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    // A name Windows does not allow (*, ?, a trailing space in some calls):
    // invalid, not too long.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    // Even a code of 0 ends here, so the result is never 0.
    default:
        return EIO;
    }
}
