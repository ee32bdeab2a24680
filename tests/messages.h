// The tool's messages as the tests expect them, taken from the bytes the
// tool itself writes (product.h), so that a changed message is changed once.
// Their UTF-8 forms are what a Unicode terminal shows for them.
#ifndef D88CUT_TESTS_MESSAGES_H
#define D88CUT_TESTS_MESSAGES_H

#include "product.h"

#include <cstdint>
#include <string>

namespace d88test {

// "ファイルをオープンできません.\n" in Shift_JIS.
inline const std::string OPEN_FAILED = OPEN_FAILED_MESSAGE;

// The Shift_JIS bytes of the recognition line after "Disk L", without its
// line feed: " を認識しました.".
inline const std::string RECOGNISED_TAIL = [] {
    const std::string format = RECOGNISED_FORMAT;
    const size_t from = format.find("%c") + 2;
    return format.substr(from, format.size() - 1 - from);
}();

// "Disk L を認識しました.\n" in Shift_JIS, with the letter byte raw.
inline std::string recognised(uint8_t letter)
{
    return std::string("Disk ") + static_cast<char>(letter) + RECOGNISED_TAIL + "\n";
}

// The two messages as text, without their line feed.
inline const std::string OPEN_FAILED_UTF8 = "ファイルをオープンできません.";
inline const std::string RECOGNISED_TAIL_UTF8 = " を認識しました.";

} // namespace d88test

#endif
