#include "system_windows.h"
#include "wtf8.h"

#include <cerrno>
#include <cstdint>
#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "Windows wide text is UTF-16");

namespace {

// The prefixes that take a path past MAX_PATH; a path that already has one
// is used as it is.
const wchar_t LONG_PREFIX[] = L"\\\\?\\";
const wchar_t LONG_UNC_PREFIX[] = L"\\\\?\\UNC\\";

bool startsWith(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix) {
            return false;
        }
    }
    return true;
}

size_t length(const wchar_t* text)
{
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

const wchar_t* widePath(const char* path, wchar_t* out, size_t capacity)
{
    // One static scratch path: the tool opens one file at a time.
    static wchar_t typed[WIDE_PATH_CAPACITY];
    if (utf8ToWide(path, reinterpret_cast<uint16_t*>(typed), WIDE_PATH_CAPACITY) < 0) {
        return nullptr;
    }
    const size_t typedLength = length(typed);
    if (typedLength < MAX_PATH - 12 || startsWith(typed, LONG_PREFIX) ||
        startsWith(typed, L"\\\\.\\")) {
        if (typedLength >= capacity) {
            return nullptr;
        }
        for (size_t k = 0; k <= typedLength; ++k) {
            out[k] = typed[k];
        }
        return out;
    }
    // \\?\ turns off the system's own parsing of the path: it must be
    // absolute and use backslashes, as GetFullPathNameW makes it.
    const bool unc = startsWith(typed, L"\\\\");
    const size_t prefix = unc ? length(LONG_UNC_PREFIX) : length(LONG_PREFIX);
    if (capacity <= prefix) {
        return nullptr;
    }
    const auto room = static_cast<DWORD>(capacity - prefix);
    wchar_t* const body = out + prefix;
    const DWORD full = GetFullPathNameW(unc ? typed + 2 : typed, room, body, nullptr);
    if (full == 0 || full >= room) {
        return nullptr;
    }
    const wchar_t* const lead = unc ? LONG_UNC_PREFIX : LONG_PREFIX;
    for (size_t k = 0; k < prefix; ++k) {
        out[k] = lead[k];
    }
    return out;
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
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}
