// Plays another program that has a file open without sharing it, for the
// console checks under Wine (tests/windows/console_check.sh):
//   hold.exe FILE PROGRAM ARGUMENT
// opens FILE with no sharing, runs PROGRAM with ARGUMENT in the same console
// and exits with its status (2 when FILE cannot be held or PROGRAM started).
#include <cstdio>
#include <string>

#include <windows.h>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 4) {
        std::fputs("usage: hold.exe FILE PROGRAM ARGUMENT\n", stderr);
        return 2;
    }
    HANDLE held = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot hold the file: %lu\n", ::GetLastError());
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[2]) + L"\" \"" + argv[3] + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program = {};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &program) == 0) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", ::GetLastError());
        return 2;
    }
    ::WaitForSingleObject(program.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(program.hProcess, &status);
    ::CloseHandle(held);
    return static_cast<int>(status);
}
