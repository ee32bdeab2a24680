/*
 * Picks a catalogue for a language name and turns a message key into a finished sentence. The
 * language list is expanded twice, to declare the catalogues and to fill the table of their
 * addresses, so every lookup walks the same languages. A sentence is made in steps: languageOf
 * gives the catalogue, messageText its form for a count, formatMessage the text with its
 * placeholders filled. No function here allocates or keeps state between calls.
 */
#include "catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

// Each file of tool/languages/ defines CATALOGUE_<tag>; the build lists the
// tags in languages.inc.
#define LANGUAGE(tag) extern const Catalogue CATALOGUE_##tag;
#include "languages.inc"
#undef LANGUAGE

namespace {

// Addresses of constants, fixed before any code runs.
// NOLINTNEXTLINE(cppcoreguidelines-interfaces-global-init)
const Catalogue* const CATALOGUES[] = {
#define LANGUAGE(tag) &CATALOGUE_##tag,
#include "languages.inc"
#undef LANGUAGE
};

constexpr size_t CATALOGUE_COUNT = sizeof CATALOGUES / sizeof CATALOGUES[0];

// The language of a system that names none, or one the tool does not have.
const char DEFAULT_TAG[] = "en";

// The terminator counts as an end, so a bare "ja" matches as "ja_JP" and "ja-JP" do.
bool isNameEnd(char c)
{
    return c == '\0' || c == '_' || c == '-' || c == '.' || c == '@';
}

// Folds ASCII letters alone, whatever the C locale; other bytes pass unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when name's language part ("ja" of "ja_JP.UTF-8") is tag.
bool namesLanguage(const char* name, const char* tag)
{
    // Only name is folded, so a tag must be in lower case. A name shorter than the tag fails at
    // its own terminator and is not read beyond it; "jav" passes both letters of "ja" but then
    // fails isNameEnd.
    size_t i = 0;
    for (; tag[i] != '\0'; ++i) {
        if (lower(name[i]) != tag[i]) {
            return false;
        }
    }
    return isNameEnd(name[i]);
}

// The argument named by a placeholder "{name}" at p, with the name's length;
// nullptr when p starts none or names no argument.
const MessageArgument* placeholderAt(const char* p, const MessageArgument* arguments,
                                     size_t argumentCount, size_t& nameLength)
{
    if (*p != '{') {
        return nullptr;
    }
    const char* close = std::strchr(p + 1, '}');
    if (close == nullptr) {
        return nullptr;
    }
    // For "{count}" the brace is 6 past p, which gives 5.
    nameLength = static_cast<size_t>(close - p - 1);
    for (size_t k = 0; k < argumentCount; ++k) {
        // The lengths must agree first: strncmp alone would take the argument "folder" for
        // "{fold}".
        if (std::strlen(arguments[k].name) == nameLength &&
            std::strncmp(arguments[k].name, p + 1, nameLength) == 0) {
            return &arguments[k];
        }
    }
    return nullptr;
}

} // namespace

size_t catalogueCount()
{
    return CATALOGUE_COUNT;
}

const Catalogue& catalogueAt(size_t index)
{
    // An index out of range gives the first catalogue, not a read past the table.
    return *CATALOGUES[index < CATALOGUE_COUNT ? index : 0];
}

const Catalogue& defaultCatalogue()
{
    const auto* found =
        std::find_if(std::begin(CATALOGUES), std::end(CATALOGUES), [](const Catalogue* catalogue) {
            return std::strcmp(catalogue->tag, DEFAULT_TAG) == 0;
        });
    return found != std::end(CATALOGUES) ? **found : *CATALOGUES[0];
}

const Catalogue& languageOf(const char* name)
{
    if (name == nullptr) {
        return defaultCatalogue();
    }
    const auto* found = std::find_if(
        std::begin(CATALOGUES), std::end(CATALOGUES),
        [name](const Catalogue* catalogue) { return namesLanguage(name, catalogue->tag); });
    return found != std::end(CATALOGUES) ? **found : defaultCatalogue();
}

const char* messageText(const Catalogue& language, Message message, int64_t count)
{
    // The cast makes a negative value huge, so one test bounds both ends.
    if (static_cast<size_t>(message) >= MESSAGE_COUNT) {
        return nullptr;
    }
    const MessageText forms = language.textOf(message);
    // isOne may be null, so it is tested before the call.
    const bool one = forms.one != nullptr && language.isOne != nullptr && language.isOne(count);
    return one ? forms.one : forms.other;
}

Message reasonMessage(int error)
{
    switch (error) {
    case ENOENT:
        return Message::ReasonNotFound;
    case EACCES:
    case EPERM:
        return Message::ReasonDenied;
    case EISDIR:
        return Message::ReasonIsFolder;
    case EEXIST:
        return Message::ReasonExists;
    case ENOTDIR:
        return Message::ReasonNotFolder;
    case ENAMETOOLONG:
        return Message::ReasonTooLong;
    case EROFS:
        return Message::ReasonReadOnly;
    case ENOSPC:
        return Message::ReasonDiskFull;
    case ESPIPE:
        return Message::ReasonNotFile;
    case EIO:
        return Message::ReasonIo;
    case EFBIG:
        return Message::ReasonTooLarge;
    case ENXIO:
        return Message::ReasonNoReader;
    case EBUSY:
    case ETXTBSY:
        return Message::ReasonInUse;
    case EINVAL:
        return Message::ReasonInvalidName;
    case EMFILE:
    case ENFILE:
        return Message::ReasonTooManyFiles;
    case ENOMEM:
        return Message::ReasonNoMemory;
    case ELOOP:
        return Message::ReasonLinkLoop;
    case EPIPE:
        return Message::ReasonBrokenPipe;
#ifdef EDQUOT
    // Not every system defines this code.
    case EDQUOT:
        return Message::ReasonQuota;
#endif
    default:
        return Message::ReasonOther;
    }
}

size_t formatMessage(char* out, size_t capacity, const char* text, const MessageArgument* arguments,
                     size_t argumentCount)
{
    size_t length = 0;
    auto put = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count; ++i, ++length) {
            // One byte is kept for the terminator while length counts on: "abcdef" with capacity 4
            // stores "abc" and returns 6.
            if (length + 1 < capacity) {
                out[length] = from[i];
            }
        }
    };
    for (const char* p = text; *p != '\0';) {
        size_t nameLength = 0;
        const MessageArgument* found = placeholderAt(p, arguments, argumentCount, nameLength);
        if (found != nullptr) {
            put(found->value, std::strlen(found->value));
            // Steps over the name and both braces. The value just copied is not scanned, so a path
            // containing "{file}" stays as it is.
            p += nameLength + 2;
        } else {
            // Only one character is copied, so a placeholder after a stray brace is still found,
            // as in "{x {count}".
            put(p, 1);
            ++p;
        }
    }
    if (capacity > 0) {
        // The cut falls at a byte, possibly inside a multibyte character. With capacity 0, out is
        // never touched.
        out[length < capacity ? length : capacity - 1] = '\0';
    }
    return length;
}
