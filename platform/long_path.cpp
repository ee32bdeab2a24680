#include "long_path.h"

namespace {

// MAX_PATH (260) less the 12 that a folder's path must leave for a file name.
constexpr size_t SHORT_ENOUGH = 260 - 12;

size_t lengthOf(const uint16_t* text)
{
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

bool startsWith(const uint16_t* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != static_cast<uint8_t>(*prefix)) {
            return false;
        }
    }
    return true;
}

// out = lead + text; -1 when it does not fit.
int64_t join(const char* lead, const uint16_t* text, uint16_t* out, size_t capacity)
{
    size_t n = 0;
    for (; lead[n] != '\0'; ++n) {
        if (n + 1 >= capacity) {
            return -1;
        }
        out[n] = static_cast<uint8_t>(lead[n]);
    }
    for (; *text != 0; ++text, ++n) {
        if (n + 1 >= capacity) {
            return -1;
        }
        out[n] = *text;
    }
    if (n >= capacity) {
        return -1;
    }
    out[n] = 0;
    return static_cast<int64_t>(n);
}

} // namespace

bool isExtendedPath(const uint16_t* typed)
{
    return startsWith(typed, R"(\\?\)") || startsWith(typed, R"(\\.\)");
}

int64_t longPathForm(const uint16_t* typed, const uint16_t* full, uint16_t* out, size_t capacity)
{
    if (isExtendedPath(typed) || lengthOf(full) < SHORT_ENOUGH || isExtendedPath(full)) {
        return join("", typed, out, capacity);
    }
    return exactPathForm(full, out, capacity);
}

int64_t exactPathForm(const uint16_t* full, uint16_t* out, size_t capacity)
{
    if (isExtendedPath(full)) {
        return join("", full, out, capacity);
    }
    // \\?\ turns off the system's own parsing of the path: the full form has
    // it absolute and with backslashes. A network path keeps its server and
    // share after \\?\UNC\, without its own two leading backslashes.
    if (startsWith(full, "\\\\")) {
        return join(R"(\\?\UNC\)", full + 2, out, capacity);
    }
    return join(R"(\\?\)", full, out, capacity);
}
