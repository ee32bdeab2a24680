// Stands in for Explorer when an image is dropped onto d88cut.exe: built as
// explorer.exe, it starts the tool in a console of its own, as Explorer does,
// then plays the user who reads the window and presses a key. Run under Wine
// by .ci/console.sh:
//   explorer.exe D88CUT.EXE IMAGE FOLDER LAST
// where LAST is the name of the last file the tool cuts.
// Prints the window's text and exits 0 when the tool waited for the key and
// then ended, 3 when it ended by itself without asking for one, 1 otherwise.
// Built under another name, it shows that only Explorer gets the wait.
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr DWORD POLL_MS = 100;
constexpr int MAX_POLLS = 600; // only a guard against a hang
const wchar_t PROMPT[] = L"Press any key to close this window.";

std::wstring widen(const char* text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

// The text of the console that the tool's process is attached to, its rows
// with trailing blanks cut; empty when it cannot be read.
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

void pressKey(DWORD process)
{
    if (::AttachConsole(process) == 0) {
        return;
    }
    HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
    }
    DWORD written = 0;
    ::WriteConsoleInputW(in, keys, 2, &written);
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

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fputs("usage: explorer.exe D88CUT.EXE IMAGE FOLDER LAST\n", stderr);
        return 2;
    }
    std::wstring command = L"\"" + widen(argv[1]) + L"\" \"" + widen(argv[2]) + L"\"";
    const std::wstring folder = widen(argv[3]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION tool = {};
    // The tool gets a console of its own; the stand-in lets go of the
    // terminal's, so that it may look into the tool's.
    ::FreeConsole();
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                         nullptr, folder.c_str(), &startup, &tool) == 0) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", ::GetLastError());
        return 2;
    }
    // Only after the last file, when the tool has long decided whether to
    // hold its window, does a look at the window not change its count.
    const std::wstring last = folder + L"\\" + widen(argv[4]);
    std::wstring screen;
    bool held = false;
    for (int poll = 0; poll < MAX_POLLS && !held; ++poll) {
        if (::WaitForSingleObject(tool.hProcess, POLL_MS) == WAIT_OBJECT_0) {
            std::fputs("-- the tool ended without asking for a key\n", stdout);
            return 3;
        }
        if (::GetFileAttributesW(last.c_str()) != INVALID_FILE_ATTRIBUTES) {
            screen = screenOf(tool.dwProcessId);
            held = screen.find(PROMPT) != std::wstring::npos;
        }
    }
    print(screen);
    if (!held) {
        std::fputs("-- the tool never asked for a key\n", stdout);
        ::TerminateProcess(tool.hProcess, 1);
        return 1;
    }
    pressKey(tool.dwProcessId);
    const bool ended = ::WaitForSingleObject(tool.hProcess, POLL_MS * MAX_POLLS) == WAIT_OBJECT_0;
    DWORD status = 0;
    ::GetExitCodeProcess(tool.hProcess, &status);
    std::printf("-- %s, exit status %lu\n", ended ? "closed after a key" : "still open after a key",
                status);
    return ended ? 0 : 1;
}
