// The system calls of the drop's POSIX side, seen and failed where a test
// says: the drop's test program is linked with each call wrapped
// (-Wl,--wrap), and while a test watches, every call is counted by name and
// the one it names fails with its error, as a failing disk or a file system
// would make it fail.
#ifndef D88CUT_TESTS_FAULT_CALLS_H
#define D88CUT_TESTS_FAULT_CALLS_H

#include <map>
#include <string>
#include <vector>

namespace d88test {

// The calls wrapped, by the names the C library gives them.
const std::vector<std::string>& wrappedCalls();

struct CallFault {
    std::string call;   // one of wrappedCalls(); empty: none fails
    int occurrence = 1; // the nth call of that name (that names path, when given)
    int error = 0;
    std::string path; // when not empty: only the calls given a path that ends so
    // With no error: what another program does right after that call (of
    // mkdir or open64) has gone through, given its path.
    void (*after)(const char* path) = nullptr;
    // Once that call is met: each of these fails too, the first time it is
    // called after it.
    struct Later {
        std::string call;
        int error;
    };
    std::vector<Later> then = {};
};

// Counts the calls from now on, and fails the one named.
void watchCalls(const CallFault& fault = CallFault{});
// Stops; how many calls of each name were made while watched.
std::map<std::string, int> callsSeen();
// Whether the fault named was met.
bool faultMet();

} // namespace d88test

#endif
