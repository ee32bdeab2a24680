/*
 * Converts byte strings to and from commented hex text, and loads input files in either form.
 * loadInput reads the whole file, then the path's suffix alone decides whether the content goes
 * through parseHex or is returned unchanged. What toHex writes, parseHex reads back to the same
 * bytes, provided no comment line contains a newline.
 */
#include "hex_input.h"

#include <fstream>
#include <iterator>

namespace d88fuzz {

namespace {

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

} // namespace

std::optional<Bytes> parseHex(const std::string& text)
{
    Bytes bytes;
    for (size_t at = 0; at < text.size();) {
        const char ch = text[at];
        if (ch == '#') {
            const size_t end = text.find('\n', at);
            // Stops on the newline itself, which the next pass skips as a blank; an unterminated
            // comment ends the text.
            at = end == std::string::npos ? text.size() : end;
        } else if (isBlank(ch)) {
            ++at;
        } else {
            // A byte is two adjacent digits; a lone digit is a damaged file.
            const int high = hexDigit(ch);
            // The pair may not be split: "4 1" fails because the blank yields -1, as does a digit
            // ending the text.
            const int low = at + 1 < text.size() ? hexDigit(text[at + 1]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
            at += 2;
        }
    }
    return bytes;
}

std::string toHex(const Bytes& bytes, const std::vector<std::string>& comment)
{
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const std::string& line : comment) {
        text += "# " + line + "\n";
    }
    for (size_t k = 0; k < bytes.size(); ++k) {
        text += DIGITS[bytes[k] >> 4];
        text += DIGITS[bytes[k] & 0x0F];
        text += (k % 32 == 31 || k + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text;
}

bool isHexFile(const std::string& path)
{
    const std::string suffix = ".hex";
    // The length test must come first, since the unsigned subtraction would wrap for shorter
    // paths. Case matters: ".HEX" is not matched.
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<Bytes> loadInput(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    if (isHexFile(path)) {
        return parseHex(content);
    }
    return Bytes(content.begin(), content.end());
}

} // namespace d88fuzz
