/*
 * Launches programs with fork and exec and turns how each one ended into a single number. A
 * command's arguments and environment are copied into strings, and null-ended pointer lists over
 * those strings go to the child. The parent gets back only the pid, which has to be waited for
 * once so that the ended child does not stay a zombie; the quiet run chains both steps.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace d88test {

namespace {

// The environment of this process with the defaults it lacks added.
std::vector<std::string> environmentWith(const std::vector<std::string>& defaults)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const std::string& entry : defaults) {
        // The '=' stays on at first: "LANG=C" gives "LANG=", and the lookup below drops the last
        // character to ask for "LANG".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::getenv(name.substr(0, name.size() - 1).c_str()) == nullptr) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// The list borrows the strings' own buffers, so they must outlive it unchanged; the extra slot
// stays null, the end mark exec needs.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list(strings.size() + 1, nullptr);
    std::transform(strings.begin(), strings.end(), list.begin(),
                   [](std::string& s) { return s.data(); });
    return list;
}

} // namespace

pid_t startProcess(const std::string& cwd, const Command& command, int out, int err)
{
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> args = command.argv;
    std::vector<std::string> env = environmentWith(command.defaults);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        // execvp takes no environment argument, and its PATH search reads this one, defaults
        // included.
        environ = envp.data();
        ::execvp(command.file.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int finishProcess(pid_t pid)
{
    int status = 0;
    // A signal handled here can interrupt the wait, which is then asked again; any other failure
    // gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runQuietly(const Command& command)
{
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) {
        return -1;
    }
    const int status = finishProcess(startProcess("/", command, null, null));
    ::close(null);
    return status;
}

} // namespace d88test
