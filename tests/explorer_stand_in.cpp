// Stands in for Explorer, or any file manager, when images are dropped onto
// d88cut.exe: it starts the tool in a console window of its own, as a file
// manager starts a console program, with the images' paths as wide
// arguments, then plays the user who reads the window: presses the keys that
// must not close it (Alt+Tab, Shift, Ctrl, the Windows key, the IME keys;
// when D88CUT_IDLE_KEYS is set), then Enter. Run under Wine by tests/windows/console_check.sh:
//   explorer.exe [--shared] D88CUT.EXE FOLDER [IMAGE...]
// FOLDER is the folder the tool starts in, D88CUT_PROMPT the tool's prompt in
// the user's language. With --shared the tool shares the stand-in's console,
// as it does a shell's. Prints the window's text and exits 0 when the tool
// waited for Enter and then ended, 3 when it ended by itself without asking
// for a key, 1 otherwise (also when a key that types nothing closed it).
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr DWORD POLL_MS = 100;
constexpr int MAX_POLLS = 600; // only a guard against a hang
constexpr SHORT SCREEN_WIDTH = 400;
constexpr SHORT SCREEN_HEIGHT = 200;
// Polls before the first look into the tool's console: a Wine server started
// afresh for the window can take seconds to start the tool on a busy machine.
constexpr int FIRST_LOOK = 50;
// How long the tool is given to end after the keys that must not end its
// wait: it reads them at once.
constexpr DWORD IDLE_WAIT_MS = 1500;
// The tool's prompt, the last line of a window that waits: D88CUT_PROMPT,
// which the caller takes from the tool's catalogue (mksample --message prompt).
std::wstring prompt()
{
    wchar_t text[1024];
    const DWORD length = ::GetEnvironmentVariableW(L"D88CUT_PROMPT", text, 1024);
    return length > 0 && length < 1024 ? std::wstring(text, length) : std::wstring();
}

// The text of the console that the tool's process is attached to, its rows
// with trailing blanks cut; empty when it cannot be read. The stand-in joins
// the console for the time of the look.
std::wstring screenOf(DWORD process)
{
    std::wstring text;
    if (::AttachConsole(process) == 0) {
        return text;
    }
    HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info) != 0) {
        const SHORT width = info.dwSize.X;
        std::wstring row(static_cast<size_t>(width), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ::ReadConsoleOutputCharacterW(out, row.data(), static_cast<DWORD>(width), {0, y}, &got);
            std::wstring line = row.substr(0, got);
            line.erase(line.find_last_not_of(L' ') + 1);
            text += line + L"\n";
        }
    }
    if (out != INVALID_HANDLE_VALUE) {
        ::CloseHandle(out);
    }
    ::FreeConsole();
    return text;
}

bool endsWithPrompt(const std::wstring& screen)
{
    const size_t end = screen.find_last_not_of(L'\n');
    if (end == std::wstring::npos) {
        return false;
    }
    const size_t newline = screen.rfind(L'\n', end);
    const size_t start = newline == std::wstring::npos ? 0 : newline + 1;
    const std::wstring last = screen.substr(start, end + 1 - start);
    static const std::wstring waiting = prompt();
    return !waiting.empty() && last == waiting;
}

struct Key {
    WORD virtualKey;
    wchar_t typed;
    DWORD state; // the modifiers held
};

// Keys that do not type: a person looking at the folder with Alt+Tab, or
// switching the IME, has not read the window yet.
const Key IDLE_KEYS[] = {
    {VK_SHIFT, 0, SHIFT_PRESSED},
    {VK_CONTROL, 0, LEFT_CTRL_PRESSED},
    {VK_MENU, 0, LEFT_ALT_PRESSED},
    {VK_TAB, L'\t', LEFT_ALT_PRESSED},
    {VK_LWIN, 0, 0},
    {VK_KANJI, 0, 0},
    {0xF3, 0, 0}, // 半角/全角 (VK_OEM_AUTO)
    {0xF4, 0, 0}, // the same key's other state (VK_OEM_ENLW)
};

const Key ENTER = {VK_RETURN, L'\r', 0};

// Each key pressed and let go, into the console of the tool's process.
void pressKeys(DWORD process, const Key* keys, size_t count)
{
    if (::AttachConsole(process) == 0) {
        return;
    }
    HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    for (size_t k = 0; k < count; ++k) {
        INPUT_RECORD records[2] = {};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            records[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
            records[i].Event.KeyEvent.wRepeatCount = 1;
            records[i].Event.KeyEvent.wVirtualKeyCode = keys[k].virtualKey;
            records[i].Event.KeyEvent.uChar.UnicodeChar = keys[k].typed;
            records[i].Event.KeyEvent.dwControlKeyState = keys[k].state;
        }
        DWORD written = 0;
        ::WriteConsoleInputW(in, records, 2, &written);
    }
    ::CloseHandle(in);
    ::FreeConsole();
}

void print(const std::wstring& text)
{
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
    std::fputs(bytes.c_str(), stdout);
}

// Quoted as Explorer quotes each path it passes.
std::wstring commandLine(int argc, wchar_t* argv[])
{
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = 3; i < argc; ++i) {
        command += L" \"" + std::wstring(argv[i]) + L"\"";
    }
    return command;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    // --shared: start the tool in the stand-in's own console, as a shell does.
    const bool shared = argc > 1 && std::wstring(argv[1]) == L"--shared";
    if (shared) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: explorer.exe [--shared] D88CUT.EXE FOLDER [IMAGE...]\n", stderr);
        return 2;
    }
    std::wstring command = commandLine(argc, argv);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Rows wide enough that no line of the tool wraps, so each is read whole.
    startup.dwFlags = STARTF_USECOUNTCHARS;
    startup.dwXCountChars = SCREEN_WIDTH;
    startup.dwYCountChars = SCREEN_HEIGHT;
    PROCESS_INFORMATION tool = {};
    // The tool gets a console of its own, as Explorer gives a console
    // program; the stand-in lets go of the terminal's, so that it may look
    // into the tool's.
    ::FreeConsole();
    if (shared) {
        ::AllocConsole();
    }
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                         shared ? 0 : CREATE_NEW_CONSOLE, nullptr, argv[2], &startup, &tool) == 0) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", ::GetLastError());
        return 2;
    }
    // A look joins the console and changes the count of its processes that
    // the tool asks for at its start: the first look waits until the tool
    // has long decided (nothing the tool writes can tell when, since a run
    // that cuts nothing writes no file).
    std::wstring screen;
    bool held = false;
    for (int poll = 0; poll < MAX_POLLS && !held; ++poll) {
        if (::WaitForSingleObject(tool.hProcess, POLL_MS) == WAIT_OBJECT_0) {
            DWORD status = 0;
            ::GetExitCodeProcess(tool.hProcess, &status);
            std::printf("-- the tool ended without asking for a key, exit status %lu\n", status);
            return 3;
        }
        if (poll >= FIRST_LOOK) {
            screen = screenOf(tool.dwProcessId);
            held = endsWithPrompt(screen);
        }
    }
    print(screen);
    if (!held) {
        std::fputs("-- the tool never asked for a key\n", stdout);
        ::TerminateProcess(tool.hProcess, 1);
        return 1;
    }
    if (::GetEnvironmentVariableW(L"D88CUT_IDLE_KEYS", nullptr, 0) > 0) {
        pressKeys(tool.dwProcessId, IDLE_KEYS, sizeof IDLE_KEYS / sizeof IDLE_KEYS[0]);
        if (::WaitForSingleObject(tool.hProcess, IDLE_WAIT_MS) == WAIT_OBJECT_0) {
            DWORD status = 0;
            ::GetExitCodeProcess(tool.hProcess, &status);
            std::printf("-- closed by a key that types nothing, exit status %lu\n", status);
            return 1;
        }
    }
    pressKeys(tool.dwProcessId, &ENTER, 1);
    const bool ended = ::WaitForSingleObject(tool.hProcess, POLL_MS * MAX_POLLS) == WAIT_OBJECT_0;
    DWORD status = 0;
    ::GetExitCodeProcess(tool.hProcess, &status);
    std::printf("-- %s, exit status %lu\n", ended ? "closed after a key" : "still open after a key",
                status);
    return ended ? 0 : 1;
}
