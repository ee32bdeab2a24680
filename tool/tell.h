// Text for a person, in the user's language: chosen once at start, written
// whole through the console layer, so that a console shows it as text.
#ifndef D88CUT_TOOL_TELL_H
#define D88CUT_TOOL_TELL_H

#include "catalogue.h"
#include "console.h"
#include "text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

// Asks the system for the user's language; called once, before any text. A
// language whose words the terminal's character set cannot hold gives way
// to the default.
void chooseUserLanguage();
const Catalogue& userLanguage();

// Writes the message in the user's language, its placeholders filled in; a
// terminal gets the tool's own words in its character set.
void say(std::FILE* stream, Message message, int64_t count,
         std::initializer_list<MessageArgument> arguments);

// Room for a reason, the C library's words for a code included.
constexpr size_t REASON_CAPACITY = 512;

// The {reason} of a message, holding its own text: two reasons in one
// message, or one kept while another is made, never share a buffer.
class ReasonArgument {
public:
    ReasonArgument(const Catalogue& language, int error);
    const char* text() const { return words; }
    // Stands in a message's list of arguments as it is: the text lives as
    // long as the call that the list is given to.
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator MessageArgument() const { return {"reason", words, true}; }

private:
    char words[REASON_CAPACITY] = {};
};

// The reason for an errno-style code, in the user's language.
ReasonArgument reasonArgument(int error);
// The same in the given language.
ReasonArgument reasonArgument(const Catalogue& language, int error);

// A line of the messages table: a file or a pipe gets its bytes as they
// stand, for the programs that read them; a person at a terminal or a
// console reads the same line in the user's language.
template <typename... Arguments>
void report(std::FILE* stream, Message message, std::initializer_list<MessageArgument> words,
            const char* format, Arguments... arguments)
{
    if (console::isTerminal(stream)) {
        say(stream, message, 0, words);
    } else {
        writeFormatted(stream, format, arguments...);
    }
}

// The help in the user's language, in the forms of the user's system.
void tellHelp(std::FILE* stream, const char* program);

// After the open failure message: the path and the reason, where a person
// reads standard error. Pipes and files get only the message's bytes. The
// reason is asked of openedAs, the path the image was opened by.
void tellOpenFailureReason(const char* path, const char* openedAs);

#endif
