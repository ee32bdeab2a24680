#include "folder.h"
#include "long_path.h"
#include "system_windows.h"
#include "wtf8.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>

#include <windows.h>
#include <winternl.h>

const char PATH_SEPARATOR = '\\';
const size_t NAME_UNITS_MAX = 255;

size_t nameUnits(const char* name, size_t bytes)
{
    // A UTF-8 sequence of four bytes is a surrogate pair, two units; every
    // other sequence one.
    size_t units = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        units += (lead & 0xC0) == 0x80 ? 0 : lead >= 0xF0 ? 2 : 1;
    }
    return units;
}

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Where the last name of the path starts: after its last separator, or
// after a drive's colon ("C:game.d88").
size_t nameStartOf(const wchar_t* typed)
{
    size_t nameStart = 0;
    for (size_t i = 0; typed[i] != 0; ++i) {
        if (isSeparator(typed[i]) || (i == 1 && typed[1] == L':')) {
            nameStart = i + 1;
        }
    }
    return nameStart;
}

// A name that names a file, not the folder itself or the one above.
bool isPlainName(const wchar_t* name)
{
    return name[0] != 0 && !(name[0] == L'.' && name[1] == 0) &&
           !(name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

// The full form of the typed path, into full: the folder made full by the
// system, the last name joined as it stands.
bool fullPathOf(wchar_t* typed, wchar_t* full, int* error)
{
    const size_t nameStart = nameStartOf(typed);
    const bool plainName = isPlainName(typed + nameStart);
    // The name is kept apart while the folder alone is asked for.
    static wchar_t name[WIDE_PATH_CAPACITY];
    size_t nameLength = 0;
    if (plainName) {
        nameLength = std::wcslen(typed + nameStart);
        for (size_t i = 0; i <= nameLength; ++i) {
            name[i] = typed[nameStart + i];
        }
        typed[nameStart] = 0;
    }
    const wchar_t* folder = plainName && nameStart == 0 ? L"." : typed;
    const DWORD length = ::GetFullPathNameW(folder, WIDE_PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= WIDE_PATH_CAPACITY) {
        *error = length == 0 ? errnoFromWindowsError(::GetLastError()) : ENAMETOOLONG;
        return false;
    }
    if (!plainName) {
        return true;
    }
    size_t end = length;
    if (!isSeparator(full[end - 1])) {
        full[end++] = L'\\';
    }
    if (end + nameLength + 1 > WIDE_PATH_CAPACITY) {
        *error = ENAMETOOLONG;
        return false;
    }
    for (size_t i = 0; i <= nameLength; ++i) {
        full[end + i] = name[i];
    }
    return true;
}

} // namespace

bool absolutePath(const char* path, char* out, size_t capacity, int* error)
{
    static wchar_t typed[WIDE_PATH_CAPACITY];
    static wchar_t full[WIDE_PATH_CAPACITY];
    auto* const typedUnits = reinterpret_cast<uint16_t*>(typed);
    if (utf8ToWide(path, typedUnits, WIDE_PATH_CAPACITY) < 0) {
        *error = ENAMETOOLONG;
        return false;
    }
    // Only the folder is made full: the system would take a last name like
    // CON.d88 for a device, or drop its trailing dots and spaces.
    const wchar_t* made = typed;
    if (!isExtendedPath(typedUnits)) {
        if (!fullPathOf(typed, full, error)) {
            return false;
        }
        made = full;
    }
    if (wideToUtf8(reinterpret_cast<const uint16_t*>(made), out, capacity) < 0) {
        *error = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool exactPath(const char* absolute, char* out, size_t capacity, int* error)
{
    static uint16_t full[WIDE_PATH_CAPACITY];
    static uint16_t exact[WIDE_PATH_CAPACITY];
    if (utf8ToWide(absolute, full, WIDE_PATH_CAPACITY) < 0 ||
        exactPathForm(full, exact, WIDE_PATH_CAPACITY) < 0 ||
        wideToUtf8(exact, out, capacity) < 0) {
        *error = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool inspectEntry(const char* path, EntryKind* kind, FileIdentity* identity, int* error)
{
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return false;
    }
    // No access asked: a folder opens with backup semantics, and a file
    // another program holds opens all the same.
    HANDLE h = ::CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = errnoFromWindowsError(::GetLastError());
        return false;
    }
    *kind = EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) != FALSE) {
        *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
                                                                        : EntryKind::File;
    }
    *identity = identifyFile(reinterpret_cast<NativeFile>(h), error);
    ::CloseHandle(h);
    return identity->known;
}

bool listFolder(const char* path, FolderEntryCallback each, void* context, int* error)
{
    static uint16_t pattern[WIDE_PATH_CAPACITY];
    static char name[PATH_BYTES];
    const int64_t length = utf8ToWide(path, pattern, WIDE_PATH_CAPACITY);
    if (length < 0 || static_cast<size_t>(length) + 3 > WIDE_PATH_CAPACITY) {
        *error = ENAMETOOLONG;
        return false;
    }
    pattern[length] = '\\';
    pattern[length + 1] = '*';
    pattern[length + 2] = 0;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern), FindExInfoBasic,
                                       &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        *error = errnoFromWindowsError(code);
        return false;
    }
    do {
        const wchar_t* n = found.cFileName;
        if (!isPlainName(n)) {
            continue;
        }
        if (wideToUtf8(reinterpret_cast<const uint16_t*>(n), name, sizeof name) < 0) {
            continue;
        }
        // A junction or a link to a folder is not walked into: it may lead
        // back up the tree.
        const DWORD attributes = found.dwFileAttributes;
        const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                              (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        each(context, name, isFolder ? ListedKind::Folder : ListedKind::Other, 0);
    } while (::FindNextFileW(search, &found) != FALSE);
    const DWORD code = ::GetLastError();
    ::FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        *error = errnoFromWindowsError(code);
        return false;
    }
    return true;
}

NativeFolder makeNewFolder(const char* path, int* error)
{
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        *error = ENAMETOOLONG;
        return NO_FOLDER;
    }
    // Fails with ERROR_ALREADY_EXISTS (EEXIST) for anything of that name.
    if (::CreateDirectoryW(wide, nullptr) == 0) {
        *error = errnoFromWindowsError(::GetLastError());
        return NO_FOLDER;
    }
    // Held at once, without FILE_SHARE_DELETE, so that no one renames or
    // removes it while its files are made through the handle; a link or a
    // junction put in its place since is opened as itself, and refused.
    HANDLE h = ::CreateFileW(wide, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = errnoFromWindowsError(::GetLastError());
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(h, &info) == FALSE) {
            *error = errnoFromWindowsError(::GetLastError());
        } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return reinterpret_cast<NativeFolder>(h);
        } else {
            *error = ENOTDIR;
        }
        ::CloseHandle(h);
    }
    // Gone again if it is still a plain folder (only an empty one goes); a
    // link is not removed.
    const DWORD attributes = ::GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        (void)::RemoveDirectoryW(wide);
    }
    return NO_FOLDER;
}

void closeFolder(NativeFolder folder)
{
    if (folder != NO_FOLDER) {
        (void)::CloseHandle(handleOf(folder));
    }
}

bool removeEmptyFolder(const char* path)
{
    const wchar_t* wide = wideName(path);
    return wide != nullptr && ::RemoveDirectoryW(wide) != 0;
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

namespace {

// A file opened by its name in a folder held (NtCreateFile with the folder
// as its root), which no rename or link of the folder's path can redirect.
// ntdll is asked at run time: the program imports only kernel32 and the C
// runtime.
using CreateCall = decltype(&NtCreateFile);
using StatusCall = decltype(&RtlNtStatusToDosError);
CreateCall createCall = nullptr;
StatusCall statusCall = nullptr;

template <typename Call>
Call ntdllCall(const char* name)
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    FARPROC found = ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, name);
    // Through void (*)(), which any function pointer may be cast to and back.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

HANDLE openInFolder(NativeFolder folder, const char* name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, int* error)
{
    if (createCall == nullptr || statusCall == nullptr) {
        createCall = ntdllCall<CreateCall>("NtCreateFile");
        statusCall = ntdllCall<StatusCall>("RtlNtStatusToDosError");
        if (createCall == nullptr || statusCall == nullptr) {
            *error = ENOSYS;
            return INVALID_HANDLE_VALUE;
        }
    }
    static uint16_t wide[NAME_UNITS_MAX + 1];
    const int64_t units = utf8ToWide(name, wide, sizeof wide / sizeof wide[0]);
    if (units <= 0) {
        *error = units == 0 ? EINVAL : ENAMETOOLONG;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING objectName{};
    objectName.Length = static_cast<USHORT>(units * 2);
    objectName.MaximumLength = objectName.Length;
    objectName.Buffer = reinterpret_cast<PWSTR>(wide);
    OBJECT_ATTRIBUTES attributes{};
    // Letter case aside, as the system's own calls name files.
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, handleOf(folder),
                               nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE h = INVALID_HANDLE_VALUE;
    const NTSTATUS result =
        createCall(&h, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                   share, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        *error = errnoFromWindowsError(statusCall(result));
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

NativeFile createNewFile(NativeFolder folder, const char* name, FileIdentity* identity, int* error,
                         int* removeError)
{
    *removeError = 0;
    // FILE_CREATE fails for a name that is there; a link is not followed to
    // a file it might create elsewhere.
    HANDLE h = openInFolder(folder, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, error);
    if (h == INVALID_HANDLE_VALUE) {
        return NO_FILE;
    }
    *identity = identifyFile(reinterpret_cast<NativeFile>(h), error);
    if (!identity->known) {
        ::CloseHandle(h);
        // Not left behind as an empty file that looks cut.
        (void)removeFromFolder(folder, name, removeError);
        return NO_FILE;
    }
    return reinterpret_cast<NativeFile>(h);
}

NativeFile reopenOwnFile(NativeFolder folder, const char* name, const FileIdentity& own, int* error)
{
    HANDLE h = openInFolder(folder, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, error);
    if (h == INVALID_HANDLE_VALUE) {
        return NO_FILE;
    }
    const FileIdentity identity = identifyFile(reinterpret_cast<NativeFile>(h), error);
    if (!sameFile(identity, own)) {
        if (identity.known) {
            *error = EEXIST;
        }
        ::CloseHandle(h);
        return NO_FILE;
    }
    return reinterpret_cast<NativeFile>(h);
}

bool folderEntryIs(NativeFolder folder, const char* name, const FileIdentity& identity)
{
    // Attributes alone, from a file that cannot be written or a folder.
    int error = 0;
    HANDLE h = openInFolder(folder, name, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                            FILE_OPEN_FOR_BACKUP_INTENT, &error);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = sameFile(identifyFile(reinterpret_cast<NativeFile>(h), &error), identity);
    ::CloseHandle(h);
    return same;
}

bool removeFromFolder(NativeFolder folder, const char* name, int* error)
{
    // Gone as the handle closes; a link goes, not what it leads to.
    HANDLE h = openInFolder(
        folder, name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE, error);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (::CloseHandle(h) == FALSE) {
        *error = errnoFromWindowsError(::GetLastError());
        return false;
    }
    return true;
}
