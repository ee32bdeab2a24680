// The console on Windows: a console gets the Shift_JIS messages as UTF-16
// through WriteConsoleW, which shows them whatever the console's code page;
// and the window of a start for the user waits for a key before it closes.
#include "console.h"
#include "path_limits.h"

#include <cstring>
#include <cwchar>

#include <io.h>
#include <windows.h>

namespace console {

namespace {

constexpr UINT SHIFT_JIS_CODE_PAGE = 932;
// Room for the longest message, each line feed doubled into CR LF.
constexpr int TEXT_CAPACITY = 256;
// Room for a line that names a path of the longest kind, twice over.
constexpr int LINE_CAPACITY = 2 * static_cast<int>(COMMAND_LINE_UNITS) + 256;

HANDLE consoleOf(std::FILE* stream)
{
    // The CRT hands out a HANDLE as an integer, -1 when there is none.
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    auto* console = reinterpret_cast<HANDLE>(handle); // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (handle == -1 || ::GetConsoleMode(console, &mode) == 0) {
        return nullptr;
    }
    return console;
}

bool writeConsole(HANDLE console, const wchar_t* text, size_t length)
{
    DWORD written = 0;
    return ::WriteConsoleW(console, text, static_cast<DWORD>(length), &written, nullptr) != 0 &&
           written == length;
}

// The bytes of a code page as UTF-16 with CR LF line ends, as the text
// stream would have written them, in place in text; false for bytes that are
// not of that code page, or that do not fit.
bool toText(UINT codePage, const char* bytes, size_t length, wchar_t* text, int capacity,
            size_t& textLength)
{
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes,
                                            static_cast<int>(length), text, capacity);
    if (count <= 0) {
        return false;
    }
    int lineFeeds = 0;
    for (int i = 0; i < count; ++i) {
        lineFeeds += text[i] == L'\n' ? 1 : 0;
    }
    if (count + lineFeeds > capacity) {
        return false;
    }
    // From the end, so that each character moves only once.
    textLength = static_cast<size_t>(count) + static_cast<size_t>(lineFeeds);
    for (int from = count - 1, to = count + lineFeeds - 1; from >= 0; --from) {
        text[to--] = text[from];
        if (text[from] == L'\n') {
            text[to--] = L'\r';
        }
    }
    return true;
}

// Writes bytes of a code page to a console as text, or as bytes to anything
// else or where they do not convert.
void writeInCodePage(std::FILE* stream, UINT codePage, const char* bytes, size_t length,
                     wchar_t* text, int capacity)
{
    HANDLE console = consoleOf(stream);
    size_t textLength = 0;
    if (console != nullptr && length > 0 &&
        toText(codePage, bytes, length, text, capacity, textLength)) {
        // What the stream still holds goes first, to keep the lines in order.
        (void)std::fflush(stream);
        if (writeConsole(console, text, textLength)) {
            return;
        }
    }
    (void)std::fwrite(bytes, 1, length, stream);
}

// True under Wine, whose ntdll has its own export for its version.
bool underWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether the window is shown, asked of user32 only where the answer counts
// (under Wine), so that the tool imports no more than kernel32 and the C
// library.
bool isShown(HWND window)
{
    HMODULE user32 = ::LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) {
        return false;
    }
    using IsWindowVisibleFunction = BOOL(WINAPI*)(HWND);
    const auto isWindowVisible = reinterpret_cast<IsWindowVisibleFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "IsWindowVisible")));
    const bool shown = isWindowVisible != nullptr && isWindowVisible(window) != 0;
    ::FreeLibrary(user32);
    return shown;
}

} // namespace

bool isTerminal(std::FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

void waitForKey(const char* prompt, size_t length)
{
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    // The console's own handles, since the standard ones belong to the run.
    HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        static wchar_t text[TEXT_CAPACITY];
        size_t textLength = 0;
        (void)writeConsole(out, L"\r\n", 2);
        if (toText(CP_UTF8, prompt, length, text, TEXT_CAPACITY, textLength)) {
            (void)writeConsole(out, text, textLength);
        }
        ::CloseHandle(out);
    }
    if (in != INVALID_HANDLE_VALUE) {
        // A key pressed during the run does not count.
        (void)::FlushConsoleInputBuffer(in);
        INPUT_RECORD record;
        DWORD count = 0;
        while (::ReadConsoleInputW(in, &record, 1, &count) != 0) {
            if (count != 1 || record.EventType != KEY_EVENT) {
                continue;
            }
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            const DWORD state = key.dwControlKeyState;
            if (endsTheWait(key.bKeyDown != 0, key.wVirtualKeyCode, key.uChar.UnicodeChar,
                            (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                            (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0)) {
                break;
            }
        }
        ::CloseHandle(in);
    }
}

void writeMessage(std::FILE* stream, const char* bytes, size_t length)
{
    wchar_t text[TEXT_CAPACITY];
    writeInCodePage(stream, SHIFT_JIS_CODE_PAGE, bytes, length, text, TEXT_CAPACITY);
}

void writeText(std::FILE* stream, const char* text, size_t length)
{
    static wchar_t wide[LINE_CAPACITY];
    writeInCodePage(stream, CP_UTF8, text, length, wide, LINE_CAPACITY);
}

bool wordsForTerminal(const char* words, char* out, size_t capacity)
{
    const size_t length = std::strlen(words);
    if (length >= capacity) {
        return false;
    }
    std::memcpy(out, words, length + 1);
    return true;
}

bool isPlatformHelpSwitch(const char* argument)
{
    return std::strcmp(argument, "/?") == 0 || std::strcmp(argument, "-?") == 0;
}

bool startedForTheUser()
{
    // The count first: it is cheap, and in a shell's console it is already 2
    // or more.
    DWORD processes[2];
    StartFacts facts;
    facts.consoleProcesses = ::GetConsoleProcessList(processes, 2);
    if (facts.consoleProcesses != 1) {
        return false;
    }
    HWND window = ::GetConsoleWindow();
    facts.hasWindow = window != nullptr;
    facts.outputToConsole = isTerminal(stdout);
    facts.underWine = underWine();
    facts.windowVisible = facts.hasWindow && facts.underWine && isShown(window);
    return isStartForTheUser(facts);
}

} // namespace console
