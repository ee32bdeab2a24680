#include "tell.h"

#include "console.h"
#include "folder.h"
#include "path_limits.h"
#include "user_language.h"

#include <cstring>

namespace {

Language chosen = Language::English;

// Room for a sentence that names two paths of the longest kind a Windows
// command line gives.
constexpr size_t TEXT_CAPACITY = 2 * PATH_BYTES + 1024;

} // namespace

void chooseUserLanguage()
{
    char name[128];
    userLanguageName(name, sizeof name);
    chosen = languageOf(name);
}

Language userLanguage()
{
    return chosen;
}

void say(std::FILE* stream, Message message, int64_t count,
         std::initializer_list<MessageArgument> arguments)
{
    static char text[TEXT_CAPACITY];
    const size_t length = formatMessage(text, sizeof text, messageText(chosen, message, count),
                                        arguments.begin(), arguments.size());
    console::writeText(stream, text, length < sizeof text ? length : sizeof text - 1);
}

const char* reasonText(int error, char* reason, size_t capacity)
{
    const MessageArgument system = {"reason", std::strerror(error)};
    (void)formatMessage(reason, capacity, messageText(chosen, reasonMessage(error)), &system, 1);
    return reason;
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
    char reason[256];
    say(stderr, Message::OpenFailedReason, 0,
        {{"path", path},
         {"reason", reasonText(openFailureReason(openedAs != nullptr ? openedAs : path), reason,
                               sizeof reason)}});
}
