#include "output_folder.h"

#include "folder.h"
#include "path_limits.h"
#include "reserved_names.h"
#include "text_format.h"

#include <cstring>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

size_t nameStartOf(const char* path, size_t length)
{
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (isSeparator(path[i])) {
            nameStart = i + 1;
        }
    }
    return nameStart;
}

// Where the extension starts: at the last dot of the name, when the dot
// neither starts the name (".d88" is all name) nor ends it; length if none.
size_t extensionStartOf(const char* path, size_t length, size_t nameStart)
{
    for (size_t i = length; i > nameStart + 1; --i) {
        if (path[i - 1] == '.') {
            return i < length ? i - 1 : length;
        }
    }
    return length;
}

} // namespace

bool outputFolderFor(const char* path, char* out, size_t capacity)
{
    const size_t length = std::strlen(path);
    const size_t nameStart = nameStartOf(path, length);
    const size_t end = extensionStartOf(path, length, nameStart);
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

bool sameLetters(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

// The folder for the image at path, named as Windows keeps a name, with no
// regard to the length of its name.
bool composeFolder(const char* path, int choice, char* out, size_t capacity)
{
    if (choice < 1 || !outputFolderFor(path, out, capacity)) {
        return false;
    }
    size_t length = std::strlen(out);
    const size_t nameStart = nameStartOf(out, length);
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
        const size_t n = formatText(number, sizeof number, " (%d)", choice);
        if (length + n + 1 > capacity) {
            return false;
        }
        std::memcpy(out + length, number, n + 1);
    }
    return true;
}

// Whether the last name of the path is one the file system takes.
bool nameFits(const char* path)
{
    const size_t length = std::strlen(path);
    const size_t nameStart = nameStartOf(path, length);
    return nameUnits(path + nameStart, length - nameStart) <= NAME_UNITS_MAX;
}

} // namespace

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
    for (size_t k = 0; k < RESERVED_NAME_COUNT; ++k) {
        if (std::strlen(RESERVED_NAMES[k]) == stem && sameLetters(name, RESERVED_NAMES[k], stem)) {
            return true;
        }
    }
    return false;
}

bool outputFolderChoice(const char* path, int choice, char* out, size_t capacity)
{
    if (!composeFolder(path, choice, out, capacity)) {
        return false;
    }
    if (nameFits(out)) {
        return true;
    }
    // Too long a name: the image's name without its extension is cut short,
    // a character at a time, until the folder's name with its suffixes fits.
    static char shorter[PATH_BYTES];
    const size_t length = std::strlen(path);
    const size_t nameStart = nameStartOf(path, length);
    const size_t stemEnd = extensionStartOf(path, length, nameStart);
    if (length + 1 > sizeof shorter) {
        return false;
    }
    size_t stem = stemEnd;
    while (stem > nameStart) {
        // One whole UTF-8 character off the end.
        --stem;
        while (stem > nameStart && (static_cast<unsigned char>(path[stem]) & 0xC0) == 0x80) {
            --stem;
        }
        std::memcpy(shorter, path, stem);
        std::memcpy(shorter + stem, path + stemEnd, length - stemEnd + 1);
        if (stem > nameStart && composeFolder(shorter, choice, out, capacity) && nameFits(out)) {
            return true;
        }
    }
    return false;
}
