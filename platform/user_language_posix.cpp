#include "user_language.h"

#include <cstdlib>
#include <initializer_list>

namespace {

void copy(const char* text, char* out, size_t capacity)
{
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i) {
        out[i] = text[i];
    }
    out[i] = '\0';
}

} // namespace

void userLanguageName(char* out, size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    out[0] = '\0';
    // The order in which the C library itself looks for the messages' locale.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            copy(value, out, capacity);
            return;
        }
    }
}

bool usesWindowsForms()
{
    return false;
}
