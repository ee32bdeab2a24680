/*
 * Converts NUL-terminated strings between UTF-16 and UTF-8 one code point at a time: each turn of
 * a loop decodes one and writes it only if the terminator would still fit after it. A surrogate
 * without its partner passes both ways as an ordinary three-byte value. After a -1, out may hold
 * the start of a result with no terminator.
 */
#include "wtf8.h"

namespace {

constexpr uint32_t SURROGATE_FIRST = 0xD800;
constexpr uint32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr uint32_t SURROGATE_LAST = 0xDFFF;

bool isHigh(uint32_t unit)
{
    return unit >= SURROGATE_FIRST && unit < LOW_SURROGATE_FIRST;
}

bool isLow(uint32_t unit)
{
    return unit >= LOW_SURROGATE_FIRST && unit <= SURROGATE_LAST;
}

// Bytes after the lead byte, by the lead byte; -1 for a byte that cannot lead.
int continuationCount(uint8_t lead)
{
    if (lead < 0x80) {
        return 0;
    }
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
    // they all fall through to -1.
    if (lead >= 0xC2 && lead < 0xE0) {
        return 1;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 2;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        return 3;
    }
    return -1;
}

} // namespace

int64_t wideToUtf8(const uint16_t* text, char* out, size_t capacity)
{
    size_t n = 0;
    for (size_t k = 0; text[k] != 0; ++k) {
        uint32_t cp = text[k];
        // The unit after a high surrogate is at worst the terminator, which isLow refuses. 0xD83D
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (isHigh(cp) && isLow(text[k + 1])) {
            cp = 0x10000 + ((cp - SURROGATE_FIRST) << 10) + (text[k + 1] - LOW_SURROGATE_FIRST);
            ++k;
        }
        uint8_t bytes[4];
        size_t length = 0;
        if (cp < 0x80) {
            bytes[length++] = static_cast<uint8_t>(cp);
        } else if (cp < 0x800) {
            bytes[length++] = static_cast<uint8_t>(0xC0 | cp >> 6);
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            bytes[length++] = static_cast<uint8_t>(0xE0 | cp >> 12);
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else {
            bytes[length++] = static_cast<uint8_t>(0xF0 | cp >> 18);
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
            bytes[length++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
        if (n + length >= capacity) {
            return -1;
        }
        for (size_t b = 0; b < length; ++b) {
            out[n++] = static_cast<char>(bytes[b]);
        }
    }
    // True only for an empty text with capacity 0, since the loop keeps n below capacity.
    if (n >= capacity) {
        return -1;
    }
    out[n] = '\0';
    return static_cast<int64_t>(n);
}

int64_t utf8ToWide(const char* text, uint16_t* out, size_t capacity)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t n = 0;
    for (size_t k = 0; bytes[k] != 0;) {
        const int more = continuationCount(bytes[k]);
        if (more < 0) {
            return -1;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // more bytes. 0xE3 0x81 0x82 builds up as 0x3, 0xC1, 0x3042.
        uint32_t cp = more == 0 ? bytes[k] : bytes[k] & (0x3F >> more);
        for (int m = 1; m <= more; ++m) {
            // The terminator fails this test too, so a sequence cut off by the end of the string
            // is refused before anything past it is read.
            if ((bytes[k + static_cast<size_t>(m)] & 0xC0) != 0x80) {
                return -1;
            }
            cp = cp << 6 | (bytes[k + static_cast<size_t>(m)] & 0x3Fu);
        }
        // Overlong forms and values past U+10FFFF name nothing.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF) {
            return -1;
        }
        k += static_cast<size_t>(more) + 1;
        const size_t units = cp >= 0x10000 ? 2 : 1;
        if (n + units >= capacity) {
            return -1;
        }
        if (units == 2) {
            out[n++] = static_cast<uint16_t>(SURROGATE_FIRST + ((cp - 0x10000) >> 10));
            out[n++] = static_cast<uint16_t>(LOW_SURROGATE_FIRST + ((cp - 0x10000) & 0x3FF));
        } else {
            out[n++] = static_cast<uint16_t>(cp);
        }
    }
    if (n >= capacity) {
        return -1;
    }
    out[n] = 0;
    return static_cast<int64_t>(n);
}
