// The text form in which fuzz inputs are kept in the repository: two hex
// digits per byte, blank space anywhere between bytes, and '#' starting a
// comment that runs to the end of the line.
#ifndef D88CUT_FUZZ_HEX_INPUT_H
#define D88CUT_FUZZ_HEX_INPUT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d88fuzz {

using Bytes = std::vector<uint8_t>;

// Empty when the text holds anything but hex pairs, blanks and comments.
std::optional<Bytes> parseHex(const std::string& text);

// The comment lines first (each given line prefixed with "# "), then the
// bytes, 32 to a line.
std::string toHex(const Bytes& bytes, const std::vector<std::string>& comment);

// The input a file stands for: a .hex file decoded, any other file as it is.
std::optional<Bytes> loadInput(const std::string& path);

bool isHexFile(const std::string& path);

} // namespace d88fuzz

#endif
