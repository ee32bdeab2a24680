// How long a path can be, said once: every buffer that holds a path, or a
// line that names one, is sized from here.
#ifndef D88CUT_PLATFORM_PATH_LIMITS_H
#define D88CUT_PLATFORM_PATH_LIMITS_H

#include <cstddef>

// The longest Windows command line in UTF-16 units, its NUL included: also
// the longest path the system takes (\\?\ form) or a program is given.
constexpr size_t COMMAND_LINE_UNITS = 32768;

// Such a path as UTF-8, each unit at most three bytes, and its NUL.
constexpr size_t PATH_BYTES = 3 * COMMAND_LINE_UNITS + 1;

#endif
