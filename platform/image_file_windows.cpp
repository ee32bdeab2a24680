#include "image_file.h"
#include "system_windows.h"

#include <windows.h>

NativeFile openImageFile(const char* path, FileIdentity* identity)
{
    const wchar_t* wide = wideName(path);
    if (wide == nullptr) {
        return NO_FILE;
    }
    // Shared for writing too: an output file that is the image must open, so
    // that its identity, not a sharing error, tells the tool what it is.
    // Overlapped, each read names its position and moves no file pointer:
    // one system call a read, where a synchronous handle adds a seek.
    HANDLE h =
        CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return NO_FILE;
    }
    // A directory does not open without backup semantics; a pipe has no
    // positions to read at.
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        CloseHandle(h);
        return NO_FILE;
    }
    int error = 0;
    *identity = identifyFile(reinterpret_cast<NativeFile>(h), &error);
    if (!identity->known) {
        CloseHandle(h);
        return NO_FILE;
    }
    return reinterpret_cast<NativeFile>(h);
}

void closeImageFile(NativeFile file)
{
    if (file != NO_FILE) {
        CloseHandle(handleOf(file));
    }
}

int64_t readImageFileAt(NativeFile file, int64_t offset, uint8_t* dest, size_t count, int* error)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const DWORD want = count > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(count);
    DWORD got = 0;
    HANDLE h = handleOf(file);
    if (ReadFile(h, dest, want, &got, &at) == FALSE &&
        (GetLastError() != ERROR_IO_PENDING || GetOverlappedResult(h, &at, &got, TRUE) == FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) {
            return 0;
        }
        *error = errnoFromWindowsError(code);
        return -1;
    }
    return got;
}

FileIdentity identifyFile(NativeFile file, int* error)
{
    FileIdentity id;
    // The 128-bit file ID where the file system has one (ReFS needs it);
    // otherwise the 64-bit file index.
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(handleOf(file), FileIdInfo, &info, sizeof info) != FALSE) {
        id.volume = info.VolumeSerialNumber;
        uint64_t high = 0;
        uint64_t low = 0;
        for (int k = 0; k < 8; ++k) {
            low |= static_cast<uint64_t>(info.FileId.Identifier[k]) << (8 * k);
            high |= static_cast<uint64_t>(info.FileId.Identifier[k + 8]) << (8 * k);
        }
        id.indexHigh = high;
        id.indexLow = low;
        id.known = true;
        return id;
    }
    BY_HANDLE_FILE_INFORMATION byHandle{};
    if (GetFileInformationByHandle(handleOf(file), &byHandle) != FALSE) {
        id.volume = byHandle.dwVolumeSerialNumber;
        id.indexLow = static_cast<uint64_t>(byHandle.nFileIndexHigh) << 32 | byHandle.nFileIndexLow;
        id.known = true;
        return id;
    }
    *error = errnoFromWindowsError(GetLastError());
    return id;
}

// Nothing is mapped: a page of a view that cannot be read raises an exception
// that no handler can resume the copy from, where a read fails and is told.
// The reader reads instead.
FileView mapImageFile(NativeFile /*file*/)
{
    return FileView{};
}

void unmapImageFile(FileView* view)
{
    *view = FileView{};
}

void fitImageFileView(NativeFile /*file*/, FileView* view)
{
    *view = FileView{};
}

bool copyFromView(const FileView& /*view*/, int64_t /*offset*/, uint8_t* /*dest*/, size_t /*count*/)
{
    return false;
}
