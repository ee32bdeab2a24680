// The process entry on Windows: the wide command line, so that no name passes
// through the ANSI code page (where it is lost, or mapped to another file),
// turned into UTF-8 once, here.
#include "entry.h"
#include "path_limits.h"
#include "wtf8.h"

#include <cstdint>

namespace {

// The whole command line is at most COMMAND_LINE_UNITS, so at most half as
// many arguments, and each unit becomes at most three bytes, with a NUL each.
constexpr size_t ARGUMENT_BYTES = PATH_BYTES + COMMAND_LINE_UNITS / 2;
constexpr int MAX_ARGUMENTS = static_cast<int>(COMMAND_LINE_UNITS / 2);
char argumentBytes[ARGUMENT_BYTES];
char* arguments[MAX_ARGUMENTS + 1];

} // namespace

int wmain(int argc, wchar_t* wargv[])
{
    size_t used = 0;
    int count = 0;
    for (; count < argc && count < MAX_ARGUMENTS; ++count) {
        const int64_t n = wideToUtf8(reinterpret_cast<const uint16_t*>(wargv[count]),
                                     argumentBytes + used, ARGUMENT_BYTES - used);
        if (n < 0) {
            break;
        }
        arguments[count] = argumentBytes + used;
        used += static_cast<size_t>(n) + 1;
    }
    arguments[count] = nullptr;
    return toolMain(count, arguments);
}
