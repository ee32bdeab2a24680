// The console: messages that a person reads in a terminal or a console
// window, and the window that Explorer opens for the tool. Each platform has
// its own side (console_posix.cpp, console_windows.cpp).
#ifndef D88CUT_PLATFORM_CONSOLE_H
#define D88CUT_PLATFORM_CONSOLE_H

#include <cstddef>
#include <cstdio>

namespace console {

// Writes a message given as Shift_JIS bytes to stream. A terminal or console
// gets it as text in its own character set; a pipe or a file gets exactly the
// bytes, as does any stream where the conversion fails.
void writeMessage(std::FILE* stream, const char* bytes, size_t length);

// Writes text given as UTF-8, such as a line that names a path as the user
// typed it: a Windows console gets it as text; everywhere else, a POSIX
// terminal included, the bytes go as they are.
void writeText(std::FILE* stream, const char* text, size_t length);

// The tool's own words, given as UTF-8, as the terminal's character set
// holds them, into out (NUL-terminated): converted to the locale's character
// set on POSIX; unchanged on Windows, whose console takes them from UTF-8.
// False where the character set cannot hold them or out has no room.
bool wordsForTerminal(const char* words, char* out, size_t capacity);

// True for the help switches of the platform's own convention beyond -h and
// --help: /? and -? on Windows, none elsewhere.
bool isPlatformHelpSwitch(const char* argument);

// True where a person reads the stream: a terminal, or a Windows console.
bool isTerminal(std::FILE* stream);

// True when Explorer started the tool in a console window of its own, which
// closes as the process ends: an image dropped onto it, or a double click.
// Always false on POSIX.
bool startedByExplorer();

// For that window: shows the prompt, given as UTF-8, after a blank line and
// waits for a key, so that the window stays until the user has read it.
void waitForKey(const char* prompt, size_t length);

// The decision behind startedByExplorer, apart from the system calls:
// the parent process is Explorer (parentName is its executable's file name or
// path, in any letter case) and no other process shares the console. The
// count alone is not enough: Wine started from a terminal also gives 1.
inline bool isExplorerStart(const char* parentName, unsigned long consoleProcessCount)
{
    if (consoleProcessCount != 1 || parentName == nullptr) {
        return false;
    }
    const char* name = parentName;
    for (const char* p = parentName; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    const char explorer[] = "explorer.exe";
    size_t i = 0;
    for (; explorer[i] != '\0'; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != explorer[i]) {
            return false;
        }
    }
    return name[i] == '\0';
}

} // namespace console

#endif
