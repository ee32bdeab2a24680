/*
 * Opens, fills, empties, closes and deletes output files through Win32 handles carried as
 * NativeFile integers. Opening leaves the bytes alone and reports the file's identity, so that a
 * caller can compare it with the image before replaceOutputFile cuts anything. Writing, emptying
 * and closing then work on that same handle, while namesFile and removeOutputFile go by name and
 * need none. Failures reach the caller as errno values, except in namesFile, which answers only
 * yes or no.
 */
#include "output_file.h"
#include "system_windows.h"

#include <cerrno>
#include <windows.h>

NativeFile openOutputFile(const char* name, FileIdentity* identity, int* error)
{
    const wchar_t* wide = wideName(name);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return NO_FILE;
    }
    // OPEN_ALWAYS, not CREATE_ALWAYS: the file may be the image, which only
    // its identity tells.
    HANDLE h = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = errnoFromWindowsError(GetLastError());
        return NO_FILE;
    }
    *identity = identifyFile(reinterpret_cast<NativeFile>(h), error);
    // identifyFile has already stored its code in *error, so only the handle is left to give back.
    if (!identity->known) {
        CloseHandle(h);
        return NO_FILE;
    }
    return reinterpret_cast<NativeFile>(h);
}

bool replaceOutputFile(NativeFile file, const uint8_t* bytes, size_t size, int* error)
{
    HANDLE h = handleOf(file);
    // Freshly opened, the file pointer stands at 0: SetEndOfFile empties it.
    if (SetEndOfFile(h) == FALSE) {
        *error = errnoFromWindowsError(GetLastError());
        return false;
    }
    while (size > 0) {
        // WriteFile counts in 32 bits, so a large size_t goes out in pieces of at most 1 GiB: 2.5
        // GiB takes 1, 1 and 0.5.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD wrote = 0;
        if (WriteFile(h, bytes, chunk, &wrote, nullptr) == FALSE) {
            *error = errnoFromWindowsError(GetLastError());
            return false;
        }
        bytes += wrote;
        size -= wrote;
    }
    return true;
}

bool emptyOutputFile(NativeFile file, int* error)
{
    HANDLE h = handleOf(file);
    LARGE_INTEGER start{};
    // SetEndOfFile cuts at the file pointer, which a partial write leaves past the bytes written;
    // without the move to 0 those bytes would stay.
    if (SetFilePointerEx(h, start, nullptr, FILE_BEGIN) == FALSE || SetEndOfFile(h) == FALSE) {
        *error = errnoFromWindowsError(GetLastError());
        return false;
    }
    return true;
}

bool closeOutputFile(NativeFile file, int* error)
{
    if (CloseHandle(handleOf(file)) == FALSE) {
        *error = errnoFromWindowsError(GetLastError());
        return false;
    }
    return true;
}

bool namesFile(const char* name, const FileIdentity& identity)
{
    const wchar_t* wide = wideName(name);
    if (wide == nullptr) {
        return false;
    }
    // No access asked: attributes can be read from a file that cannot be
    // written, and a directory opens with backup semantics.
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Needed only for the call: a file that cannot be identified gives no error here.
    int error = 0;
    const bool same = sameFile(identifyFile(reinterpret_cast<NativeFile>(h), &error), identity);
    CloseHandle(h);
    return same;
}

bool removeOutputFile(const char* name, int* error)
{
    const wchar_t* wide = wideName(name);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return false;
    }
    if (DeleteFileW(wide) == FALSE) {
        *error = errnoFromWindowsError(GetLastError());
        return false;
    }
    return true;
}
