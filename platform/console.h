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

// True when the tool was started for the user in a console window of its own,
// which closes as the process ends: images dropped onto it in Explorer or
// any other file manager, or a double click. Always false on POSIX.
bool startedForTheUser();

// Whether the platform starts the tool in such a window at all: where it never
// does, the tool is built without the drop (its tests link it on their own).
#ifdef _WIN32
constexpr bool HAS_WINDOWS_OF_ITS_OWN = true;
#else
constexpr bool HAS_WINDOWS_OF_ITS_OWN = false;
#endif

// For that window: shows the prompt, given as UTF-8, after a blank line and
// waits, as cmd's pause does, for a key that types something or Enter; a
// modifier (Alt, as in Alt+Tab, Ctrl, Shift, the Windows key) or an IME key
// (漢字, 半角/全角) alone does not end the wait.
void waitForKey(const char* prompt, size_t length);

// What the decision behind startedForTheUser asks of the system.
struct StartFacts {
    unsigned long consoleProcesses = 0; // GetConsoleProcessList
    bool hasWindow = false;             // GetConsoleWindow gives one
    bool windowVisible = false;         // and it is shown
    bool outputToConsole = false;       // standard output is the console
    bool underWine = false;
};

// A process alone in its console (a shell shares it: 2 or more) in a window,
// writing to it: whoever the parent is, nobody else will keep the window
// open. A console without a window (CREATE_NO_WINDOW) or whose output a
// launcher takes is no one's to read. Under Wine a Unix terminal also gives
// the tool a console to itself, drawn on the terminal with its window
// hidden.
inline bool isStartForTheUser(const StartFacts& facts)
{
    return facts.consoleProcesses == 1 && facts.hasWindow && facts.outputToConsole &&
           (!facts.underWine || facts.windowVisible);
}

// A key event that ends the wait: a key pressed down that types a
// character, or Enter; with Alt held (and not Ctrl, as AltGr is) it is a
// shortcut of the window manager, not typing.
inline bool endsTheWait(bool keyDown, unsigned short virtualKey, wchar_t typed, bool alt, bool ctrl)
{
    const unsigned short enter = 0x0D; // VK_RETURN
    if (!keyDown || (alt && !ctrl)) {
        return false;
    }
    return virtualKey == enter || typed != L'\0';
}

} // namespace console

#endif
