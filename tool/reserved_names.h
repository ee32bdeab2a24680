// The names Windows keeps for devices (CON, COM1, COM¹, CONIN$, ...), in
// one list for the tool and the page: tool/reserved_names.txt, UTF-8, one a
// line, which the build makes this table (reserved_names.cpp in the build's
// generated files).
#ifndef D88CUT_TOOL_RESERVED_NAMES_H
#define D88CUT_TOOL_RESERVED_NAMES_H

#include <cstddef>

extern const char* const RESERVED_NAMES[];
extern const size_t RESERVED_NAME_COUNT;

#endif
