#include "output_folder.h"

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
