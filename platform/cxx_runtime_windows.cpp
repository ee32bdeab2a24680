// The little of the C++ runtime the Windows tool uses, built here without
// exceptions. The static library's own allocation, std::string and error
// helpers are compiled to throw, and one of them linked in brings the whole
// unwinder and exception support along (three times the tool's size). Nothing
// in the tool catches: where the library would throw, the process ends.
#include <cstdlib>
#include <new>
#include <string>

void* operator new(std::size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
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

// Every helper the library's headers call to throw, so that the library's
// file of them, which throws, is never linked: defined where the library's
// own are, by their names, as they must be to stand in for them.
// NOLINTBEGIN(cert-dcl58-cpp,cert-dcl50-cpp,bugprone-reserved-identifier)
namespace std {
void __throw_bad_alloc()
{
    std::abort();
}
void __throw_bad_array_new_length()
{
    std::abort();
}
void __throw_bad_cast()
{
    std::abort();
}
void __throw_bad_exception()
{
    std::abort();
}
void __throw_bad_function_call()
{
    std::abort();
}
void __throw_bad_typeid()
{
    std::abort();
}
void __throw_domain_error(const char* /*what*/)
{
    std::abort();
}
void __throw_invalid_argument(const char* /*what*/)
{
    std::abort();
}
void __throw_length_error(const char* /*what*/)
{
    std::abort();
}
void __throw_logic_error(const char* /*what*/)
{
    std::abort();
}
void __throw_out_of_range(const char* /*what*/)
{
    std::abort();
}
void __throw_out_of_range_fmt(const char* /*format*/, ...)
{
    std::abort();
}
void __throw_overflow_error(const char* /*what*/)
{
    std::abort();
}
void __throw_range_error(const char* /*what*/)
{
    std::abort();
}
void __throw_runtime_error(const char* /*what*/)
{
    std::abort();
}
void __throw_underflow_error(const char* /*what*/)
{
    std::abort();
}
} // namespace std
// NOLINTEND(cert-dcl58-cpp,cert-dcl50-cpp,bugprone-reserved-identifier)

// The library's std::string, whose members are compiled with handlers;
// instantiated here, the linker takes these and leaves the library's out.
template class std::basic_string<char>;
