/*
 * Keeps one catalogue of texts for the whole run and writes its messages to a stream. A message's
 * sentence is looked up, put into the terminal's character set when a terminal will show it,
 * filled with its arguments and handed to the console layer in one call. Until a language has been
 * chosen, texts come from the default catalogue. Sentences are built in static buffers, so two
 * calls that write must not overlap.
 */
#include "tell.h"

#include "console.h"
#include "folder.h"
#include "path_limits.h"
#include "user_language.h"

#include <cstring>

namespace {

const Catalogue* chosen = nullptr;

// Room for a sentence that names two paths of the longest kind a Windows
// command line gives.
constexpr size_t TEXT_CAPACITY = 2 * PATH_BYTES + 1024;
// Room for the longest text of a catalogue, the help, in any character set.
constexpr size_t WORDS_CAPACITY = 4096;
// The most arguments a message has.
constexpr size_t MAX_ARGUMENTS = 8;

// True when the terminal's character set holds every text of the language.
bool terminalShows(const Catalogue& language)
{
    // Only the success of each conversion counts; the converted text is overwritten by the next
    // one.
    static char scratch[WORDS_CAPACITY];
    for (size_t k = 0; k < MESSAGE_COUNT; ++k) {
        const auto message = static_cast<Message>(k);
        // Both forms: the one for a count of one, and the other.
        if (!console::wordsForTerminal(messageText(language, message, 1), scratch,
                                       sizeof scratch) ||
            !console::wordsForTerminal(messageText(language, message, 0), scratch,
                                       sizeof scratch)) {
            return false;
        }
    }
    return true;
}

} // namespace

void chooseUserLanguage()
{
    char name[128];
    userLanguageName(name, sizeof name);
    chosen = &languageOf(name);
    // The default is not tested, as there is nothing further to fall back to.
    if (chosen != &defaultCatalogue() && !terminalShows(*chosen)) {
        chosen = &defaultCatalogue();
    }
}

const Catalogue& userLanguage()
{
    return chosen != nullptr ? *chosen : defaultCatalogue();
}

void say(std::FILE* stream, Message message, int64_t count,
         std::initializer_list<MessageArgument> arguments)
{
    static char text[TEXT_CAPACITY];
    static char words[WORDS_CAPACITY];
    // One buffer per argument, because the filled list points into them until formatMessage has
    // run.
    static char argumentWords[MAX_ARGUMENTS][REASON_CAPACITY];
    const char* sentence = messageText(userLanguage(), message, count);
    MessageArgument filled[MAX_ARGUMENTS];
    size_t argumentCount = 0;
    const bool terminal = console::isTerminal(stream);
    // Converted before the arguments go in, so that an argument not marked as words keeps its own
    // bytes. If the conversion fails, the catalogue's sentence is used as it stands.
    if (terminal && console::wordsForTerminal(sentence, words, sizeof words)) {
        sentence = words;
    }
    for (const MessageArgument& argument : arguments) {
        if (argumentCount == MAX_ARGUMENTS) {
            break;
        }
        filled[argumentCount] = argument;
        if (terminal && argument.words &&
            console::wordsForTerminal(argument.value, argumentWords[argumentCount],
                                      REASON_CAPACITY)) {
            filled[argumentCount].value = argumentWords[argumentCount];
        }
        ++argumentCount;
    }
    const size_t length = formatMessage(text, sizeof text, sentence, filled, argumentCount);
    // A length of sizeof text or more means the text was cut, so just the bytes before its ending
    // zero are written.
    console::writeText(stream, text, length < sizeof text ? length : sizeof text - 1);
}

ReasonArgument reasonArgument(int error)
{
    return reasonArgument(userLanguage(), error);
}

ReasonArgument reasonArgument(const Catalogue& language, int error)
{
    return {language, error};
}

// The finished text is put into words at once, since a later strerror may overwrite the string
// this one returned.
ReasonArgument::ReasonArgument(const Catalogue& language, int error)
{
    char code[NUMBER_CAPACITY];
    (void)formatText(code, sizeof code, "%d", error);
    const MessageArgument system[] = {{"reason", std::strerror(error)}, {"code", code}};
    (void)formatMessage(words, sizeof words, messageText(language, reasonMessage(error)), system,
                        2);
}

void tellHelp(std::FILE* stream, const char* program)
{
    say(stream, usesWindowsForms() ? Message::HelpWindows : Message::Help, 0,
        {{"program", program}});
}

void tellOpenFailureReason(const char* path, const char* openedAs)
{
    if (!console::isTerminal(stderr)) {
        return;
    }
    say(stderr, Message::OpenFailedReason, 0,
        {{"path", path}, reasonArgument(openFailureReason(openedAs))});
}
