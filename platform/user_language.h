// The user's language as the system states it, for the text the tool writes
// for a person. One POSIX and one Windows side; the tool decides from the
// name (tool/messages.h).
#ifndef D88CUT_PLATFORM_USER_LANGUAGE_H
#define D88CUT_PLATFORM_USER_LANGUAGE_H

#include <cstddef>

// Writes the name of the user's language or locale into out: on POSIX the
// first set of LC_ALL, LC_MESSAGES and LANG ("ja_JP.UTF-8"), on Windows the
// user interface language as a locale name ("ja-JP"). Empty when unknown.
void userLanguageName(char* out, size_t capacity);

// True where the user writes Windows forms: /? for help, .\ before a name.
bool usesWindowsForms();

#endif
