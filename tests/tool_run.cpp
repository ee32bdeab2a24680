// Runs the tool as a process, natively or under Wine (POSIX).
#include "test_support.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace d88test {

namespace {

// An unset variable and an empty one both give an empty string, so callers need only test empty().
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
    // Wine wins when both variables are set.
    return wine.empty() ? environment("D88CUT_TEST_LAUNCHER") : wine;
}

} // namespace

std::string nativeToolPath()
{
    return D88CUT_TOOL_PATH;
}

std::string toolPath()
{
    // Settled on the first call and kept, so D88CUT_TEST_EXE must be set before then; without it
    // the path compiled into the tests is used.
    static const std::string path = [] {
        const std::string chosen = environment("D88CUT_TEST_EXE");
        return chosen.empty() ? nativeToolPath() : realPath(chosen);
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
    // With a launcher this is the launcher's first argument, otherwise argv[0] itself: --help
    // gives launcher, tool, --help or just tool, --help.
    command.push_back(toolPath());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

bool underLauncher()
{
    // Kept from the first call, whereas toolProcess() reads the environment each time, so a change
    // between runs would make the two disagree.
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
    // Only absolute paths are turned: /tmp/a.d88 becomes Z:\tmp\a.d88, as Wine maps drive Z: to
    // the root by default. Relative names and switches such as --help pass unchanged.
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
        // Under Wine the tool's lines are expected to end in CR LF, so an "a" and its newline
        // become 61 0D 0A.
        if (c == '\n' && underWine()) {
            bytes.push_back('\r');
        }
        bytes.push_back(static_cast<uint8_t>(c));
    }
    return bytes;
}

Command toolProcess(const std::vector<std::string>& args, bool withProgramName)
{
    const std::string wine = environment("D88CUT_TEST_WINE");
    // Without WINEPREFIX Wine would use the default prefix in the user's home directory, so the
    // run is refused.
    if (!wine.empty() && environment("WINEPREFIX").empty()) {
        throw std::runtime_error("D88CUT_TEST_WINE is set but WINEPREFIX is not");
    }
    const std::string start = launcher();
    if (!start.empty() && !withProgramName) {
        throw std::runtime_error("a program started by a launcher always gets its name as argv[0]");
    }
    Command command;
    command.file = start.empty() ? toolPath() : start;
    // When the name is left out, argv is not filled and args are ignored.
    if (withProgramName) {
        command.argv = toolCommand(args);
    }
    if (!wine.empty()) {
        // Wine's own diagnostics and the Mono and Gecko installers would
        // land among the tool's output.
        command.defaults = {"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
    }
    return command;
}

RunResult runTool(const std::string& cwd, const std::vector<std::string>& args,
                  bool withProgramName)
{
    // A directory of its own, so the captures do not show among the files the tool writes in cwd;
    // it must outlive the reads below.
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    // Built before the files are opened, so that a throw from its checks leaves no descriptor
    // open.
    const Command command = toolProcess(args, withProgramName);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) {
        throw std::runtime_error("cannot create the files that capture the tool's output");
    }
    RunResult result;
    try {
        const pid_t pid = startProcess(cwd, command, out, err);
        ::close(out);
        ::close(err);
        result.status = finishProcess(pid);
    } catch (...) {
        ::close(out);
        ::close(err);
        throw;
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

} // namespace d88test
