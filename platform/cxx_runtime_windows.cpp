// The little of the C++ runtime the Windows tool uses, built here without
// exceptions. The static library's own allocation, std::string and error
// helpers are compiled to throw, and one of them linked in brings the whole
// unwinder and exception support along (three times the tool's size). Nothing
// in the tool catches: where the library would throw, the process ends.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Where the library would throw: the reason on standard error, then the end.
[[noreturn]] void endProcess(const char* reason)
{
    (void)std::fputs(reason, stderr);
    (void)std::fputc('\n', stderr);
    std::abort();
}

void* allocate(std::size_t size) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

void* operator new(std::size_t size)
{
    void* block = allocate(size);
    if (block == nullptr) {
        endProcess("out of memory");
    }
    return block;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The library's own forms that give nullptr catch its exception: replaced
// too, so that none of them is linked.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(block);
}

// Every helper the library's headers call to throw, so that the library's
// file of them, which throws, is never linked. Each is defined by its
// qualified name, which compiles only where it matches the library's own
// declaration: a signature that drifted would otherwise be an overload that
// replaces nothing.
// NOLINTBEGIN(cert-dcl58-cpp,cert-dcl50-cpp,bugprone-reserved-identifier)
void std::__throw_bad_alloc()
{
    endProcess("out of memory");
}
void std::__throw_bad_array_new_length()
{
    endProcess("out of memory: bad array length");
}
void std::__throw_bad_cast()
{
    endProcess("std::bad_cast");
}
void std::__throw_bad_exception()
{
    endProcess("std::bad_exception");
}
void std::__throw_bad_function_call()
{
    endProcess("bad_function_call");
}
void std::__throw_bad_typeid()
{
    endProcess("std::bad_typeid");
}
void std::__throw_domain_error(const char* what)
{
    endProcess(what);
}
void std::__throw_invalid_argument(const char* what)
{
    endProcess(what);
}
void std::__throw_length_error(const char* what)
{
    endProcess(what);
}
void std::__throw_logic_error(const char* what)
{
    endProcess(what);
}
void std::__throw_out_of_range(const char* what)
{
    endProcess(what);
}
// Its format is told as it stands: the values need the printf the tool
// does without.
void std::__throw_out_of_range_fmt(const char* format, ...)
{
    endProcess(format);
}
void std::__throw_overflow_error(const char* what)
{
    endProcess(what);
}
void std::__throw_range_error(const char* what)
{
    endProcess(what);
}
void std::__throw_runtime_error(const char* what)
{
    endProcess(what);
}
void std::__throw_underflow_error(const char* what)
{
    endProcess(what);
}
// NOLINTEND(cert-dcl58-cpp,cert-dcl50-cpp,bugprone-reserved-identifier)

// The library's std::string, whose members are compiled with handlers;
// instantiated here, the linker takes these and leaves the library's out.
template class std::basic_string<char>;
