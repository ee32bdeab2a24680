// Windows names reach the tool as UTF-16 and its paths as UTF-8: every name
// must come back unit for unit, even one that is not valid UTF-16.
#include "wtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Units = std::vector<uint16_t>;

struct Name {
    const char* what;
    // Held without a terminating zero, which the round trip adds.
    Units units;
    std::string utf8;
};

// The pair D83C DFAE joins into one code point, 1F3AE, and takes four bytes; a surrogate alone is
// kept as three, D800 as ED A0 80.
const std::vector<Name> NAMES = {
    {"ASCII", {'a', '.', 'd', '8', '8'}, "a.d88"},
    {"Japanese", {0x30B2, 0x30FC, 0x30E0}, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
    {"Korean", {0xAC8C, 0xC784}, "\xEA\xB2\x8C\xEC\x9E\x84"},
    {"accented", {'c', 'a', 'f', 0xE9}, "caf\xC3\xA9"},
    {"emoji as a surrogate pair", {0xD83C, 0xDFAE}, "\xF0\x9F\x8E\xAE"},
    {"lone high surrogate", {'x', 0xD800, 'y'}, "x\xED\xA0\x80y"},
    {"lone low surrogate", {0xDC00}, "\xED\xB0\x80"},
    {"empty", {}, ""},
};

TEST(Wtf8, EveryNameGoesThereAndBack)
{
    for (const Name& name : NAMES) {
        SCOPED_TRACE(name.what);
        Units wide = name.units;
        wide.push_back(0);
        char utf8[64];
        ASSERT_EQ(wideToUtf8(wide.data(), utf8, sizeof utf8),
                  static_cast<int64_t>(name.utf8.size()));
        EXPECT_EQ(std::string(utf8), name.utf8);
        uint16_t back[32];
        ASSERT_EQ(utf8ToWide(utf8, back, 32), static_cast<int64_t>(name.units.size()));
        // One unit more than the name, so that the terminating zero is compared as well.
        EXPECT_EQ(Units(back, back + name.units.size() + 1), wide);
    }
}

TEST(Wtf8, BytesThatNameNothingAreRefused)
{
    uint16_t out[16];
    // In turn: a continuation byte with no lead, an overlong slash, a three-byte sequence cut
    // short, a code point past 10FFFF, and a byte that UTF-8 does not use.
    for (const char* bytes : {"\x80", "\xC0\xAF", "\xE3\x82", "\xF4\x90\x80\x80", "\xFF"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(utf8ToWide(bytes, out, 16), -1);
    }
}

TEST(Wtf8, TooSmallAnOutputIsRefused)
{
    const uint16_t wide[] = {0x30B2, 0};
    char utf8[3];
    EXPECT_EQ(wideToUtf8(wide, utf8, sizeof utf8), -1) << "three bytes and the NUL";
    char fits[4];
    // The count returned leaves out the NUL, though the capacity must include it.
    EXPECT_EQ(wideToUtf8(wide, fits, sizeof fits), 3);
    uint16_t pair[2];
    // Capacity here counts units, not bytes.
    EXPECT_EQ(utf8ToWide("\xF0\x9F\x8E\xAE", pair, 2), -1) << "two units and the NUL";
}

} // namespace
