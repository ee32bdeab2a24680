#include "folder.h"
#include "system_windows.h"
#include "wtf8.h"

#include <cerrno>
#include <cstdint>

#include <windows.h>

namespace {

const wchar_t* wideName(const char* path)
{
    static wchar_t wide[WIDE_PATH_CAPACITY];
    return widePath(path, wide, WIDE_PATH_CAPACITY);
}

} // namespace

bool absolutePath(const char* path, char* out, size_t capacity, int* error)
{
    static wchar_t typed[WIDE_PATH_CAPACITY];
    static wchar_t full[WIDE_PATH_CAPACITY];
    if (utf8ToWide(path, reinterpret_cast<uint16_t*>(typed), WIDE_PATH_CAPACITY) < 0) {
        *error = ENAMETOOLONG;
        return false;
    }
    const DWORD length = ::GetFullPathNameW(typed, WIDE_PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= WIDE_PATH_CAPACITY) {
        *error = length == 0 ? errnoFromWindowsError(::GetLastError()) : ENAMETOOLONG;
        return false;
    }
    if (wideToUtf8(reinterpret_cast<const uint16_t*>(full), out, capacity) < 0) {
        *error = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool makeFolder(const char* path, bool* made, int* error)
{
    *made = false;
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return false;
    }
    if (::CreateDirectoryW(wide, nullptr) != 0) {
        *made = true;
        return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = ::GetFileAttributesW(wide);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return true;
        }
        *error = EEXIST;
        return false;
    }
    *error = errnoFromWindowsError(code);
    return false;
}

bool removeEmptyFolder(const char* path)
{
    const wchar_t* wide = wideName(path);
    return wide != nullptr && ::RemoveDirectoryW(wide) != 0;
}

bool enterFolder(const char* path, int* error)
{
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return false;
    }
    if (::SetCurrentDirectoryW(wide) == 0) {
        *error = errnoFromWindowsError(::GetLastError());
        return false;
    }
    return true;
}

int openFailureReason(const char* path)
{
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        return ENAMETOOLONG;
    }
    const DWORD attributes = ::GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return errnoFromWindowsError(::GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EISDIR;
    }
    HANDLE h =
        ::CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return errnoFromWindowsError(::GetLastError());
    }
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR ? EIO : ESPIPE;
}
