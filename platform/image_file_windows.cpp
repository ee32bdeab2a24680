#include "image_file.h"
#include "system_windows.h"

#include <windows.h>

#include <atomic>
#include <cstring>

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

namespace {

// The view a copy is reading and the bytes it reads, so that the handler
// below tells a fault of its own from any other; each thread has its own.
thread_local const uint8_t* volatile copyStart = nullptr;
thread_local const uint8_t* volatile copyEnd = nullptr;
thread_local void* volatile copyView = nullptr;
thread_local volatile SIZE_T copyViewLength = 0;
thread_local volatile LONG copyFaulted = 0;
bool pageErrorHandlerSet = false;

// A page of a view that the disk cannot give raises EXCEPTION_IN_PAGE_ERROR
// where a read would fail (Wine raises an access violation for a page cut
// off the file by a program outside it; within a copy's bytes, which lie in
// the view, nothing else raises either). The view gives way to zeros at the same
// addresses, so that the copy runs on to its end, and the flag makes the
// caller read those bytes from the file instead, as it would have. (The file
// cannot be cut short meanwhile from Windows: it refuses while a view is
// open.)
LONG CALLBACK onPageError(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // The faulting address, compared as a number: it need not point into anything.
    const ULONG_PTR at = record->ExceptionInformation[1];
    if (copyStart == nullptr || at < reinterpret_cast<ULONG_PTR>(copyStart) ||
        at >= reinterpret_cast<ULONG_PTR>(copyEnd)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* view = copyView;
    if (UnmapViewOfFile(view) == FALSE) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // Reserved and committed in one call, at the view's own address: if the
    // range was taken in between, the fault goes on as an unhandled one.
    if (VirtualAlloc(view, copyViewLength, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != view) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    copyFaulted = 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool setPageErrorHandler()
{
    if (!pageErrorHandlerSet) {
        pageErrorHandlerSet = AddVectoredExceptionHandler(1, onPageError) != nullptr;
    }
    return pageErrorHandlerSet;
}

// The file's size now; -1 where it cannot be learnt.
int64_t sizeOf(NativeFile file)
{
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handleOf(file), &size) == FALSE) {
        return -1;
    }
    return size.QuadPart;
}

} // namespace

FileView mapImageFile(NativeFile file)
{
    HANDLE h = handleOf(file);
    const int64_t size = sizeOf(file);
    if (GetFileType(h) != FILE_TYPE_DISK || size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX ||
        !setPageErrorHandler()) {
        return FileView{};
    }
    HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        return FileView{};
    }
    void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    // The view keeps the mapping for as long as it lasts.
    CloseHandle(mapping);
    if (bytes == nullptr) {
        return FileView{};
    }
    return FileView{static_cast<const uint8_t*>(bytes), size, size};
}

void unmapImageFile(FileView* view)
{
    if (view->bytes != nullptr) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the calls take no const
        void* bytes = const_cast<uint8_t*>(view->bytes);
        // A view that a page error replaced with zeros is memory of its own.
        if (UnmapViewOfFile(bytes) == FALSE) {
            VirtualFree(bytes, 0, MEM_RELEASE);
        }
    }
    *view = FileView{};
}

void fitImageFileView(NativeFile file, FileView* view)
{
    const int64_t size = sizeOf(file);
    if (size < 0) {
        unmapImageFile(view);
        return;
    }
    view->size = size < view->length ? size : view->length;
}

bool copyFromView(const FileView& view, int64_t offset, uint8_t* dest, size_t count)
{
    const uint8_t* from = view.bytes + offset;
    copyFaulted = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the handler unmaps it
    copyView = const_cast<uint8_t*>(view.bytes);
    copyViewLength = static_cast<SIZE_T>(view.length);
    copyEnd = from + count;
    copyStart = from;
    // The handler must see the range before the copy touches it, and the
    // copy must be over before the flag is read.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(dest, from, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copyStart = nullptr;
    return copyFaulted == 0;
}
