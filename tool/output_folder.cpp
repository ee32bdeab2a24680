#include "output_folder.h"

#include <cstdio>
#include <cstring>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool outputFolderFor(const char* path, char* out, size_t capacity)
{
    const size_t length = std::strlen(path);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (isSeparator(path[i])) {
            nameStart = i + 1;
        }
    }
    // The extension: from the last dot of the name, when the dot neither
    // starts the name (".d88" is all name) nor ends it.
    size_t end = length;
    for (size_t i = length; i > nameStart + 1; --i) {
        if (path[i - 1] == '.') {
            end = i < length ? i - 1 : length;
            break;
        }
    }
    const bool suffixed = end == length;
    const size_t needed = end + (suffixed ? sizeof FOLDER_SUFFIX - 1 : 0) + 1;
    if (nameStart == length || needed > capacity) {
        return false;
    }
    std::memcpy(out, path, end);
    if (suffixed) {
        std::memcpy(out + end, FOLDER_SUFFIX, sizeof FOLDER_SUFFIX);
    } else {
        out[end] = '\0';
    }
    return true;
}

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isTrimmed(char c)
{
    return c == '.' || c == ' ';
}

// Whether name (one name, no folder) is one that Windows takes for a device
// whatever its extension: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9.
bool isDeviceName(const char* name, size_t length)
{
    // The stem, before the first dot and without the spaces before it, is
    // what the system matches.
    size_t stem = 0;
    while (stem < length && name[stem] != '.') {
        ++stem;
    }
    while (stem > 0 && name[stem - 1] == ' ') {
        --stem;
    }
    char s[4] = {};
    if (stem != 3 && stem != 4) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        s[i] = upper(name[i]);
    }
    const bool three = std::memcmp(s, "CON", 3) == 0 || std::memcmp(s, "PRN", 3) == 0 ||
                       std::memcmp(s, "AUX", 3) == 0 || std::memcmp(s, "NUL", 3) == 0;
    const bool numbered = std::memcmp(s, "COM", 3) == 0 || std::memcmp(s, "LPT", 3) == 0;
    return stem == 3 ? three : numbered && name[3] >= '0' && name[3] <= '9';
}

} // namespace

bool outputFolderChoice(const char* path, int choice, char* out, size_t capacity)
{
    if (choice < 1 || !outputFolderFor(path, out, capacity)) {
        return false;
    }
    size_t length = std::strlen(out);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (isSeparator(out[i])) {
            nameStart = i + 1;
        }
    }
    while (length > nameStart && isTrimmed(out[length - 1])) {
        --length;
    }
    out[length] = '\0';
    // A name of dots and spaces alone: the image's whole name, suffixed.
    if (length == nameStart) {
        const size_t pathLength = std::strlen(path);
        size_t end = pathLength;
        while (end > nameStart && isTrimmed(path[end - 1])) {
            --end;
        }
        if (end == nameStart || end + sizeof FOLDER_SUFFIX > capacity) {
            return false;
        }
        std::memcpy(out + nameStart, path + nameStart, end - nameStart);
        std::memcpy(out + end, FOLDER_SUFFIX, sizeof FOLDER_SUFFIX);
        length = end + sizeof FOLDER_SUFFIX - 1;
    }
    if (isDeviceName(out + nameStart, length - nameStart)) {
        size_t stem = nameStart;
        while (stem < length && out[stem] != '.') {
            ++stem;
        }
        const size_t suffix = sizeof FOLDER_SUFFIX - 1;
        if (length + suffix + 1 > capacity) {
            return false;
        }
        std::memmove(out + stem + suffix, out + stem, length - stem + 1);
        std::memcpy(out + stem, FOLDER_SUFFIX, suffix);
        length += suffix;
    }
    if (choice > 1) {
        char number[16];
        const int n = std::snprintf(number, sizeof number, " (%d)", choice);
        if (n <= 0 || length + static_cast<size_t>(n) + 1 > capacity) {
            return false;
        }
        std::memcpy(out + length, number, static_cast<size_t>(n) + 1);
    }
    return true;
}
