// UTF-16 to UTF-8 and back, where a lone surrogate is kept as the three bytes
// it would have as a code point (WTF-8): Windows file names need not be valid
// UTF-16, and every one must reach CreateFileW as it was typed.
#ifndef D88CUT_PLATFORM_WTF8_H
#define D88CUT_PLATFORM_WTF8_H

#include <cstddef>
#include <cstdint>

// Both write a terminating NUL and return the units written before it, or -1
// when out cannot hold them (or, from UTF-8, the bytes are no WTF-8).
int64_t wideToUtf8(const uint16_t* text, char* out, size_t capacity);
int64_t utf8ToWide(const char* text, uint16_t* out, size_t capacity);

#endif
