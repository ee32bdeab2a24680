#include "user_language.h"

#include <windows.h>

void userLanguageName(char* out, size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    out[0] = '\0';
    // The language of the user's menus and dialogs, which is what the user
    // reads; the regional format may be another.
    const LANGID language = ::GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) ==
        0) {
        return;
    }
    // Locale names are ASCII.
    size_t i = 0;
    for (; name[i] != L'\0' && i + 1 < capacity; ++i) {
        out[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
    }
    out[i] = '\0';
}

bool usesWindowsForms()
{
    return true;
}
