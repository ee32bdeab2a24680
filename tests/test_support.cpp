/*
 * Compares bytes and explains a mismatch: sameBytes finds the first differing offset and passes it
 * to hexDump for both sides, so the two dumps start at the same row.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>

namespace d88test {

namespace {

std::string hexDump(const Bytes& bytes, size_t from)
{
    std::string out;
    // Rounds down to a row of 16: a difference at 37 shows offsets 32 to 95, or less if the bytes
    // end sooner.
    const size_t start = from - from % 16;
    const size_t end = std::min(bytes.size(), start + 64);
    char line[32];
    for (size_t i = start; i < end; ++i) {
        if ((i - start) % 16 == 0) {
            const int length = std::snprintf(line, sizeof line, "\n  %06zx:", i);
            out.append(line, static_cast<size_t>(length > 0 ? length : 0));
        }
        const int length = std::snprintf(line, sizeof line, " %02x", bytes[i]);
        out.append(line, static_cast<size_t>(length > 0 ? length : 0));
    }
    return out;
}

} // namespace

::testing::AssertionResult sameBytes(const Bytes& wanted, const Bytes& got)
{
    if (wanted == got) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    // When one side is a prefix of the other, this stops at the shorter size.
    while (at < wanted.size() && at < got.size() && wanted[at] == got[at]) {
        ++at;
    }
    return ::testing::AssertionFailure()
           << "sizes " << wanted.size() << " wanted, " << got.size() << " got; first difference at "
           << at << "\nwanted:" << hexDump(wanted, at) << "\ngot:" << hexDump(got, at);
}

Bytes toBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace d88test
