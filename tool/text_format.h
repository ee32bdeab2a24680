// The tool's fixed lines and numbers made from a format and its values,
// without the C library's printf: its Windows implementation, with the
// floating point the tool never prints, was a fifth of the exe. A format
// knows exactly what the tool writes: %s (text), %c (a byte), %d, %lld and
// %zu (a whole number) and %%, with no flags, width or precision; any other
// % goes out as it stands.
#ifndef D88CUT_TOOL_TEXT_FORMAT_H
#define D88CUT_TOOL_TEXT_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <type_traits>

// One value for a format: text, or a whole number of any type, a character
// included, whose byte %c writes. A value of the wrong kind for its
// conversion writes nothing.
class FormatValue {
public:
    // cppcheck-suppress noExplicitConstructor ; a value stands in a format's list as it is
    // NOLINTNEXTLINE(google-explicit-constructor)
    FormatValue(const char* given) : words(given), isText(true) {}

    template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
    // cppcheck-suppress noExplicitConstructor ; a value stands in a format's list as it is
    // NOLINTNEXTLINE(google-explicit-constructor)
    FormatValue(Number number) : bits(static_cast<uint64_t>(number))
    {
        if constexpr (std::is_signed_v<Number>) {
            negative = number < 0;
        }
    }

    const char* text() const { return isText ? words : nullptr; }
    bool isNumber() const { return !isText; }
    bool isNegative() const { return negative; }
    // The number in two's complement: its magnitude, negated when it is
    // negative, which holds for the most negative value too; its low byte.
    uint64_t twosComplement() const { return bits; }

private:
    const char* words = nullptr;
    uint64_t bits = 0;
    bool negative = false;
    bool isText = false;
};

// Room for any whole number and its sign: "-9223372036854775808" or
// "18446744073709551615", and the zero that ends it.
constexpr size_t NUMBER_CAPACITY = 21;

// Writes the format filled with the values into out, cut short to
// capacity - 1 bytes and ended by a zero (nothing when capacity is 0);
// returns the length of the whole text, as snprintf does.
size_t formatValues(char* out, size_t capacity, const char* format,
                    std::initializer_list<FormatValue> values);

template <typename... Values>
size_t formatText(char* out, size_t capacity, const char* format, Values... values)
{
    return formatValues(out, capacity, format, {FormatValue(values)...});
}

// The most bytes of a filled format held for one write to a stream: as
// much as the C library holds for a stream without a buffer.
constexpr size_t WRITE_CAPACITY = 8192;

// Writes the filled format to the stream, in one write where it is short
// enough, as the C library's formatted output does on a stream without a
// buffer (standard error).
void writeValues(std::FILE* stream, const char* format, std::initializer_list<FormatValue> values);

template <typename... Values>
void writeFormatted(std::FILE* stream, const char* format, Values... values)
{
    writeValues(stream, format, {FormatValue(values)...});
}

#endif
