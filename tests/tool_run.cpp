// Runs the tool as a process, natively or under Wine (POSIX).
#include "test_support.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace d88test {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Wine is given the .exe by its real path, so that the Windows name it
// passes as argv[0] is one the tests can spell.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        throw std::runtime_error("cannot resolve " + path);
    }
    return resolved;
}

// The program that starts the tool, if any: Wine for a d88cut.exe, or a
// launcher such as qemu-user for another machine's binary.
std::string launcher()
{
    const std::string wine = environment("D88CUT_TEST_WINE");
    return wine.empty() ? environment("D88CUT_TEST_LAUNCHER") : wine;
}

} // namespace

std::string toolPath()
{
    static const std::string path = [] {
        const std::string chosen = environment("D88CUT_TEST_EXE");
        return chosen.empty() ? std::string(D88CUT_TOOL_PATH) : realPath(chosen);
    }();
    return path;
}

std::vector<std::string> toolCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> command;
    const std::string start = launcher();
    if (!start.empty()) {
        command.push_back(start);
    }
    command.push_back(toolPath());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

bool underLauncher()
{
    static const bool launched = !launcher().empty();
    return launched;
}

bool underWine()
{
    static const bool wine = !environment("D88CUT_TEST_WINE").empty();
    return wine;
}

std::string toolSidePath(const std::string& path)
{
    if (!underWine() || path.empty() || path[0] != '/') {
        return path;
    }
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::string programName()
{
    return toolSidePath(toolPath());
}

Bytes consoleText(const std::string& text)
{
    Bytes bytes;
    for (const char c : text) {
        if (c == '\n' && underWine()) {
            bytes.push_back('\r');
        }
        bytes.push_back(static_cast<uint8_t>(c));
    }
    return bytes;
}

RunResult runTool(const std::string& cwd, const std::vector<std::string>& args,
                  bool withProgramName)
{
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    const std::string program = toolPath();
    const std::string wine = environment("D88CUT_TEST_WINE");
    if (!wine.empty() && environment("WINEPREFIX").empty()) {
        throw std::runtime_error("D88CUT_TEST_WINE is set but WINEPREFIX is not");
    }
    const std::string start = launcher();
    if (!start.empty() && !withProgramName) {
        throw std::runtime_error("a program started by a launcher always gets its name as argv[0]");
    }

    std::vector<char*> argv;
    if (!start.empty()) {
        argv.push_back(const_cast<char*>(start.c_str()));
    }
    if (withProgramName) {
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
    }
    argv.push_back(nullptr);
    const std::string& file = start.empty() ? program : start;

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(in, 0) < 0 ||
            ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        if (!wine.empty()) {
            // Wine's own diagnostics and the Mono and Gecko installers would
            // land among the tool's output.
            ::setenv("WINEDEBUG", "-all", 0);
            ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 0);
        }
        ::execve(file.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);

    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

} // namespace d88test
