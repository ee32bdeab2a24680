// The console on POSIX systems: a terminal gets the Shift_JIS messages
// converted by iconv into the character set of the user's locale.
#include "console.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#ifndef __EMSCRIPTEN__
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace console {

namespace {

void writeBytes(std::FILE* stream, const char* bytes, size_t length)
{
    (void)std::fwrite(bytes, 1, length, stream);
}

#ifndef __EMSCRIPTEN__

// The longest message is about thirty bytes; every Shift_JIS character
// becomes at most four bytes in any character set a terminal uses.
constexpr size_t TEXT_CAPACITY = 256;

const char* const SHIFT_JIS_NAMES[] = {"SHIFT_JIS", "SHIFT-JIS",   "SJIS",
                                       "CP932",     "WINDOWS-31J", "MS_KANJI"};

bool isShiftJis(const char* codeset)
{
    return std::any_of(std::begin(SHIFT_JIS_NAMES), std::end(SHIFT_JIS_NAMES),
                       [codeset](const char* name) { return ::strcasecmp(codeset, name) == 0; });
}

// The name of the user's locale for characters, as the C library picks it.
const char* localeName()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return nullptr;
}

// The character set that a locale's name gives (language_TERRITORY.CODESET
// @modifier), for a locale that is named but not installed, as containers
// and small systems often have: its name still says what the terminal shows.
bool codesetOfName(const char* name, char* codeset, size_t capacity)
{
    const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
    if (dot == nullptr) {
        return false;
    }
    size_t n = 0;
    for (const char* p = dot + 1; *p != '\0' && *p != '@' && n + 1 < capacity; ++p) {
        codeset[n++] = *p;
    }
    codeset[n] = '\0';
    // The usual spellings, in the form every iconv knows.
    char folded[16] = {};
    size_t f = 0;
    for (size_t k = 0; k < n && f + 1 < sizeof folded; ++k) {
        const char c = codeset[k];
        if (c != '-' && c != '_') {
            folded[f++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    if (std::strcmp(folded, "utf8") == 0) {
        std::strncpy(codeset, "UTF-8", capacity - 1);
    } else if (std::strcmp(folded, "eucjp") == 0) {
        std::strncpy(codeset, "EUC-JP", capacity - 1);
    }
    codeset[capacity - 1] = '\0';
    return n > 0;
}

// The character set of the user's locale, asked once. The locale is asked
// through a locale object of its own, so the rest of the tool keeps the "C"
// locale. False when neither the locale nor its name says.
bool terminalCodeset(const char*& codeset)
{
    static char known[64];
    static int state = 0; // 0: not asked yet, 1: known, -1: unknown
    if (state == 0) {
        state = -1;
        const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (user != static_cast<locale_t>(nullptr)) {
            std::strncpy(known, ::nl_langinfo_l(CODESET, user), sizeof known - 1);
            known[sizeof known - 1] = '\0';
            ::freelocale(user);
            state = 1;
        } else if (codesetOfName(localeName(), known, sizeof known)) {
            state = 1;
        }
    }
    codeset = known;
    return state == 1;
}

bool isUtf8(const char* codeset)
{
    return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0;
}

// Converts length bytes of one character set into another, into out; false
// where iconv cannot (an ASCII locale for Japanese text) or out has no room.
bool convert(const char* to, const char* from, const char* bytes, size_t length, char* out,
             size_t capacity, size_t& outLength)
{
    iconv_t converter = ::iconv_open(to, from);
    // (iconv_t)-1 is how iconv_open reports that it cannot convert.
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return false;
    }
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    char* next = out;
    size_t outLeft = capacity;
    const bool converted =
        ::iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<size_t>(-1) &&
        ::iconv(converter, nullptr, nullptr, &next, &outLeft) != static_cast<size_t>(-1);
    ::iconv_close(converter);
    outLength = capacity - outLeft;
    return converted;
}

// The message in the locale's character set, or false where there is nothing
// to convert (a Shift_JIS locale) or iconv cannot do it (an ASCII locale).
bool convertForTerminal(const char* bytes, size_t length, char* text, size_t& textLength)
{
    const char* codeset = nullptr;
    if (!terminalCodeset(codeset) || isShiftJis(codeset)) {
        return false;
    }
    return convert(codeset, "CP932", bytes, length, text, TEXT_CAPACITY, textLength);
}

#endif

} // namespace

void writeMessage(std::FILE* stream, const char* bytes, size_t length)
{
#ifndef __EMSCRIPTEN__
    // The browser page decodes the bytes itself, though its standard error
    // may pass for a terminal; so only a real system converts.
    char text[TEXT_CAPACITY];
    size_t textLength = 0;
    if (::isatty(::fileno(stream)) == 1 && convertForTerminal(bytes, length, text, textLength)) {
        writeBytes(stream, text, textLength);
        return;
    }
#endif
    writeBytes(stream, bytes, length);
}

void writeText(std::FILE* stream, const char* text, size_t length)
{
    writeBytes(stream, text, length);
}

bool wordsForTerminal(const char* words, char* out, size_t capacity)
{
    const size_t length = std::strlen(words);
#ifndef __EMSCRIPTEN__
    const char* codeset = nullptr;
    if (!terminalCodeset(codeset)) {
        // Nothing says what the terminal shows: only ASCII is safe.
        const bool ascii = std::all_of(words, words + length,
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            return false;
        }
    } else if (!isUtf8(codeset)) {
        size_t outLength = 0;
        if (capacity == 0 ||
            !convert(codeset, "UTF-8", words, length, out, capacity - 1, outLength)) {
            return false;
        }
        out[outLength] = '\0';
        return true;
    }
#endif
    if (length >= capacity) {
        return false;
    }
    std::memcpy(out, words, length + 1);
    return true;
}

bool isPlatformHelpSwitch(const char* /*argument*/)
{
    return false;
}

bool isTerminal(std::FILE* stream)
{
#ifndef __EMSCRIPTEN__
    return ::isatty(::fileno(stream)) == 1;
#else
    // The page shows the lines itself, though its streams may pass for a
    // terminal.
    (void)stream;
    return false;
#endif
}

// Only Windows opens a window that closes with the program.
bool startedForTheUser()
{
    return false;
}

void waitForKey(const char* /*prompt*/, size_t /*length*/)
{
}

} // namespace console
