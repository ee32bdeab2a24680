// What every Windows side of the platform layer needs: paths handed over as
// UTF-8 made wide for the W functions, and the system's error codes made the
// errno values whose text the C library gives.
#ifndef D88CUT_PLATFORM_SYSTEM_WINDOWS_H
#define D88CUT_PLATFORM_SYSTEM_WINDOWS_H

#include "image_file.h"
#include "path_limits.h"

#include <cstddef>

// The most UTF-16 units a Windows path can have, with room for \\?\UNC\.
constexpr size_t WIDE_PATH_CAPACITY = COMMAND_LINE_UNITS + 8;

// Converts a UTF-8 (WTF-8) path to the form CreateFileW opens: a path too
// long for MAX_PATH becomes absolute with the \\?\ prefix. Returns out, or
// nullptr when the path does not convert or does not fit.
const wchar_t* widePath(const char* path, wchar_t* out, size_t capacity);

// widePath into a buffer of its own, for the calls that need one path at a
// time (the tool opens one file at a time): reused by the next call.
const wchar_t* wideName(const char* path);

int errnoFromWindowsError(unsigned long code);

// The HANDLE (a pointer) that lives in the integer the neutral headers declare.
inline void* handleOf(NativeFile file)
{
    return reinterpret_cast<void*>(file); // NOLINT(performance-no-int-to-ptr)
}

#endif
