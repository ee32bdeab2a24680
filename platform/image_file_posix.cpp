#include "file_identity_posix.h"
#include "image_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Tracks lie up to 4 GiB into a file; a 32-bit off_t could not reach them.
static_assert(sizeof(off_t) >= 8, "build with 64-bit file offsets (_FILE_OFFSET_BITS=64)");

NativeFile openImageFile(const char* path, FileIdentity* identity)
{
    // Non-blocking, so that a FIFO without a writer is refused, not waited on.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return NO_FILE;
    }
    // A track walk reads at many positions: a directory, a pipe or a socket
    // has none to read at. Devices (/dev/zero) are read like files.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
        S_ISSOCK(info.st_mode)) {
        ::close(fd);
        return NO_FILE;
    }
    // A device's reads wait as reads should; a file's never do.
    if (!S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return NO_FILE;
    }
    *identity = identityOf(info);
    return fd;
}

void closeImageFile(NativeFile file)
{
    if (file != NO_FILE) {
        ::close(static_cast<int>(file));
    }
}

int64_t readImageFileAt(NativeFile file, int64_t offset, uint8_t* dest, size_t count, int* error)
{
    for (;;) {
        const ssize_t got =
            ::pread(static_cast<int>(file), dest, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

FileIdentity identifyFile(NativeFile file, int* error)
{
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) {
        *error = errno;
        return FileIdentity{};
    }
    return identityOf(info);
}

#ifdef __EMSCRIPTEN__
// Emscripten's map copies the whole file in; its reads already go to the
// page's own blocks of the file.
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
#else
namespace {

// The bytes a copy from a view is reading, so that the handler below tells a
// fault of its own from any other. A bus error is raised in the thread that
// touched the page, so each thread has its own.
thread_local const uint8_t* volatile copyStart = nullptr;
thread_local const uint8_t* volatile copyEnd = nullptr;
thread_local volatile std::sig_atomic_t copyFaulted = 0;

struct sigaction otherBusAction {};
bool busHandlerSet = false;
uintptr_t pageSize = 0;

// A page of a view that the file no longer gives (cut short since the map,
// or a disk that fails) raises SIGBUS where a read would come back short or
// fail. Zeros mapped in its place let the copy run to its end, and the flag
// makes the caller read those bytes from the file instead, as it would have.
void onBusError(int signal, siginfo_t* info, void* context)
{
    // Only a fault the system raised has an address; a SIGBUS that a
    // program sent (kill, sigqueue) holds its sender there instead.
    auto* at = static_cast<uint8_t*>(info->si_addr);
    if (info->si_code > 0 && copyStart != nullptr && at >= copyStart && at < copyEnd) {
        uint8_t* page = at - (reinterpret_cast<uintptr_t>(at) & (pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            copyFaulted = 1;
            return;
        }
    }
    // Not a copy's: handled as it would have been without this handler.
    if ((otherBusAction.sa_flags & SA_SIGINFO) != 0) {
        if (otherBusAction.sa_sigaction != nullptr) {
            otherBusAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (otherBusAction.sa_handler != SIG_DFL && otherBusAction.sa_handler != SIG_IGN) {
        otherBusAction.sa_handler(signal);
        return;
    }
    ::sigaction(SIGBUS, &otherBusAction, nullptr);
    // A fault comes again as the code goes on, now to that action; a signal
    // that a program sent does not, and is raised again (SA_NODEFER: at once).
    if (info->si_code <= 0) {
        (void)::raise(signal);
    }
}

bool setBusHandler()
{
    if (busHandlerSet) {
        return true;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) {
        return false;
    }
    pageSize = static_cast<uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    busHandlerSet = ::sigaction(SIGBUS, &action, &otherBusAction) == 0;
    return busHandlerSet;
}

} // namespace

FileView mapImageFile(NativeFile file)
{
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0 || static_cast<uint64_t>(info.st_size) > SIZE_MAX || !setBusHandler()) {
        return FileView{};
    }
    const auto length = static_cast<size_t>(info.st_size);
    void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(file), 0);
    if (bytes == MAP_FAILED) {
        return FileView{};
    }
    (void)::madvise(bytes, length, MADV_RANDOM);
    return FileView{static_cast<const uint8_t*>(bytes), info.st_size, info.st_size};
}

void unmapImageFile(FileView* view)
{
    if (view->bytes != nullptr) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): munmap takes no const
        ::munmap(const_cast<uint8_t*>(view->bytes), static_cast<size_t>(view->length));
    }
    *view = FileView{};
}

void fitImageFileView(NativeFile file, FileView* view)
{
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) {
        unmapImageFile(view);
        return;
    }
    view->size = info.st_size < view->length ? info.st_size : view->length;
}

bool copyFromView(const FileView& view, int64_t offset, uint8_t* dest, size_t count)
{
    const uint8_t* from = view.bytes + offset;
    copyFaulted = 0;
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
#endif
