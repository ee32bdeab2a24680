// The last 16 bytes of a fuzz input also choose the calls that go beyond the
// tool's fixed ones: a second sector range, one more sector address with a
// length, and a capacity for the track listing. Shared by the fuzz entry,
// which decodes them, and the seed corpus, which encodes them.
//
//   bytes 0-3   first sector (signed 32-bit, little-endian)
//   bytes 4-7   last sector (signed 32-bit, little-endian)
//   byte  8     track + 2               byte 9, 10, 11   C + 1, H + 1, R + 1
//   byte  12    N (signed byte)
//   bytes 13-15 low 19 bits: length + 8, at most the tool's buffer size
//               top 5 bits:  (capacity + 3) / 33
#ifndef D88CUT_FUZZ_FUZZ_PARAMS_H
#define D88CUT_FUZZ_FUZZ_PARAMS_H

#include "d88image.h"
#include "product.h"

#include <cstddef>
#include <cstdint>

namespace d88fuzz {

constexpr size_t PARAMS_SIZE = 16;

struct FuzzParams {
    int32_t first = 1;
    int32_t last = 16;
    int32_t track = 0;
    int32_t c = 0;
    int32_t h = 0;
    int32_t r = 1;
    int32_t n = 1;
    int32_t length = 0;
    int32_t capacity = 0;
};

inline uint32_t fromInt32(int32_t v)
{
    return v >= 0 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(v - INT32_MIN) + 0x80000000u;
}

// Inputs shorter than 16 bytes are read as if padded with zeros in front.
inline FuzzParams decodeParams(const uint8_t* data, size_t size)
{
    uint8_t p[PARAMS_SIZE] = {};
    for (size_t k = 1; k <= PARAMS_SIZE && k <= size; ++k) {
        p[PARAMS_SIZE - k] = data[size - k];
    }
    const auto le32 = [&p](size_t at) {
        return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
               static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
    };
    FuzzParams params;
    params.first = toSigned32(le32(0));
    params.last = toSigned32(le32(4));
    params.track = p[8] - 2;
    params.c = p[9] - 1;
    params.h = p[10] - 1;
    params.r = p[11] - 1;
    params.n = p[12] < 0x80 ? p[12] : p[12] - 0x100;
    const int32_t lengthBits = p[13] | p[14] << 8 | (p[15] & 0x07) << 16;
    params.length = lengthBits - 8 < SECTOR_BUFFER_SIZE ? lengthBits - 8 : SECTOR_BUFFER_SIZE;
    params.capacity = (p[15] >> 3) * 33 - 3;
    return params;
}

// The inverse of decodeParams for values inside the ranges above; false for
// any value that the 16 bytes cannot carry.
inline bool encodeParams(const FuzzParams& params, uint8_t (&p)[PARAMS_SIZE])
{
    const auto inByte = [](int32_t v) { return v >= 0 && v <= 0xFF; };
    const int32_t lengthBits = params.length + 8;
    const int32_t capacityBits = params.capacity + 3;
    if (!inByte(params.track + 2) || !inByte(params.c + 1) || !inByte(params.h + 1) ||
        !inByte(params.r + 1) || params.n < -0x80 || params.n > 0x7F || lengthBits < 0 ||
        params.length > SECTOR_BUFFER_SIZE || capacityBits < 0 || capacityBits % 33 != 0 ||
        capacityBits / 33 > 0x1F) {
        return false;
    }
    const auto put32 = [&p](size_t at, uint32_t v) {
        for (size_t k = 0; k < 4; ++k) {
            p[at + k] = static_cast<uint8_t>(v >> (8 * k));
        }
    };
    put32(0, fromInt32(params.first));
    put32(4, fromInt32(params.last));
    p[8] = static_cast<uint8_t>(params.track + 2);
    p[9] = static_cast<uint8_t>(params.c + 1);
    p[10] = static_cast<uint8_t>(params.h + 1);
    p[11] = static_cast<uint8_t>(params.r + 1);
    p[12] = static_cast<uint8_t>(params.n < 0 ? params.n + 0x100 : params.n);
    p[13] = static_cast<uint8_t>(lengthBits);
    p[14] = static_cast<uint8_t>(lengthBits >> 8);
    p[15] = static_cast<uint8_t>((lengthBits >> 16) | (capacityBits / 33) << 3);
    return true;
}

} // namespace d88fuzz

#endif
