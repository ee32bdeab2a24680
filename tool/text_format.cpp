/*
 * Fills a format by scanning it once and passing its literal stretches and converted values, in
 * order, to an Output. That either stores them in the caller's buffer, or gathers them in a buffer
 * that is emptied into a stream. An Output must be finished: only then is the ending zero set or
 * the last held bytes sent. The stream path shares one static buffer, so its calls must not
 * overlap.
 */
#include "text_format.h"

#include <cstring>

namespace {

// Where the filled format goes: into a buffer that is cut short but counts
// every byte, or through a buffer to a stream.
class Output {
public:
    Output(char* into, size_t room, std::FILE* to) : buffer(into), capacity(room), stream(to) {}

    void put(const char* bytes, size_t count)
    {
        length += count;
        // With capacity 5, "abc" then "def" keeps "abcd" and counts 6. The test on capacity stops
        // the subtraction from wrapping when capacity is 0.
        if (stream == nullptr) {
            // One byte kept for the zero.
            keep(bytes, count, capacity > held ? capacity - held - 1 : 0);
            return;
        }
        if (count > capacity - held) {
            flush();
        }
        // A piece larger than the whole buffer has just forced a flush, so writing it directly
        // keeps the order.
        if (count > capacity) {
            (void)std::fwrite(bytes, 1, count, stream);
        } else {
            keep(bytes, count, capacity - held);
        }
    }

    // Sends what is held to the stream, or ends the buffer's text by its
    // zero; returns the length of the whole text.
    size_t finish()
    {
        if (stream != nullptr) {
            flush();
        } else if (capacity != 0) {
            buffer[held] = '\0';
        }
        return length;
    }

private:
    void keep(const char* bytes, size_t count, size_t room)
    {
        const size_t kept = count < room ? count : room;
        // With a capacity of 0 the buffer may be null, which memcpy must not be given even for no
        // bytes.
        if (kept != 0) {
            std::memcpy(buffer + held, bytes, kept);
            held += kept;
        }
    }

    void flush()
    {
        if (held != 0) {
            (void)std::fwrite(buffer, 1, held, stream);
            held = 0;
        }
    }

    char* buffer;
    size_t capacity;
    std::FILE* stream;
    size_t held = 0;
    size_t length = 0;
};

void putNumber(Output& output, const FormatValue& value)
{
    char digits[NUMBER_CAPACITY];
    size_t start = sizeof digits;
    // Negating in unsigned arithmetic gives the magnitude without overflow: -5 is held as 2^64 - 5
    // and becomes 5, and the lowest int64_t becomes 2^63.
    uint64_t rest = value.isNegative() ? 0 - value.twosComplement() : value.twosComplement();
    // Digits are laid down from the end backwards; the body runs once even for 0, which gives "0".
    do {
        digits[--start] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value.isNegative()) {
        digits[--start] = '-';
    }
    output.put(digits + start, sizeof digits - start);
}

// The length of the conversion at format (just past its '%'), 0 if it is
// none the tool writes.
size_t conversionLength(const char* format)
{
    switch (format[0]) {
    case 's':
    case 'c':
    case 'd':
    case '%':
        return 1;
    case 'l':
        // The tests stop at the first mismatch, so a format that ends after "%l" is not read past
        // its zero.
        return format[1] == 'l' && format[2] == 'd' ? 3 : 0;
    case 'z':
        return format[1] == 'u' ? 2 : 0;
    default:
        return 0;
    }
}

void fill(Output& output, const char* format, std::initializer_list<FormatValue> values)
{
    const FormatValue* next = values.begin();
    const char* literal = format;
    const char* at = format;
    while (*at != '\0') {
        if (*at != '%') {
            ++at;
            continue;
        }
        const size_t length = conversionLength(at + 1);
        // The % stays in the pending literal: "50% off %d" sends "50% off " in one piece when %d
        // is reached.
        if (length == 0) {
            ++at;
            continue;
        }
        output.put(literal, static_cast<size_t>(at - literal));
        // The conversion's last letter: 'd' for %lld, 'u' for %zu.
        const char kind = at[length];
        at += 1 + length;
        literal = at;
        if (kind == '%') {
            output.put("%", 1);
            continue;
        }
        if (next == values.end()) {
            continue;
        }
        // The value is used up even if its kind does not match, so later conversions still get
        // their own.
        const FormatValue& value = *next++;
        if (kind == 's') {
            if (value.text() != nullptr) {
                output.put(value.text(), std::strlen(value.text()));
            }
        } else if (!value.isNumber()) {
            continue;
        } else if (kind == 'c') {
            const char byte = static_cast<char>(value.twosComplement() & 0xFFu);
            output.put(&byte, 1);
        } else {
            putNumber(output, value);
        }
    }
    output.put(literal, static_cast<size_t>(at - literal));
}

} // namespace

size_t formatValues(char* out, size_t capacity, const char* format,
                    std::initializer_list<FormatValue> values)
{
    Output output(out, capacity, nullptr);
    fill(output, format, values);
    return output.finish();
}

void writeValues(std::FILE* stream, const char* format, std::initializer_list<FormatValue> values)
{
    static char line[WRITE_CAPACITY];
    Output output(line, sizeof line, stream);
    fill(output, format, values);
    (void)output.finish();
}
