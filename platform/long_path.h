// Windows paths past MAX_PATH, as plain code that every system can test: the
// form CreateFileW must be given for a path as typed, once the system has
// made it full (GetFullPathNameW, in system_windows.cpp).
#ifndef D88CUT_PLATFORM_LONG_PATH_H
#define D88CUT_PLATFORM_LONG_PATH_H

#include <cstddef>
#include <cstdint>

// A path that already names a device or an extended path (\\.\, \\?\): the
// system takes it as it is and must not make it full.
bool isExtendedPath(const uint16_t* typed);

// Writes the path to open, NUL-terminated, into out and returns its length,
// or -1 when out cannot hold it: typed as it is when its full form fits
// MAX_PATH; otherwise the full form behind \\?\, and a network path
// (\\server\share\...) as \\?\UNC\server\share\....  Whether the prefix is
// needed is decided on the full path, so a short name in a deep folder gets
// it too.
int64_t longPathForm(const uint16_t* typed, const uint16_t* full, uint16_t* out, size_t capacity);

// The \\?\ form of a full path whatever its length (\\?\UNC\ for a network
// path; an extended or device path as it is), so that the system takes each
// name as it stands: CON.d88 is a file, "game." keeps its dot. Written into
// out as longPathForm writes.
int64_t exactPathForm(const uint16_t* full, uint16_t* out, size_t capacity);

#endif
