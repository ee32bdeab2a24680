// Counts the process's open file descriptors, to see that a stream was closed:
// the C library keeps every open stream reachable, so a leak check cannot.
#ifndef D88CUT_TESTS_OPEN_DESCRIPTORS_H
#define D88CUT_TESTS_OPEN_DESCRIPTORS_H

#ifndef _WIN32
#include <filesystem>
#include <system_error>
#endif

namespace d88test {

// -1 where the system does not list them.
#ifdef _WIN32
// The process's handles (open_descriptors_windows.cpp): <windows.h> here
// would bring its macros into every test.
int openDescriptors();
#else
inline int openDescriptors()
{
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/self/fd", error);
    if (error) {
        return -1;
    }
    int count = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}
#endif

} // namespace d88test

#endif
