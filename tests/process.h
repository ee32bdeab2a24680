// The tests' one way to start a program as a process (POSIX): the tool, the
// tool under Wine or strace, or any helper. Everything but the launch itself
// (pipes, files, what to wait for) stays with the test.
#ifndef D88CUT_TESTS_PROCESS_H
#define D88CUT_TESTS_PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

namespace d88test {

struct Command {
    // The program; looked up in PATH when it names no folder.
    std::string file;
    // Its argument vector from argv[0]; empty starts it with none at all.
    std::vector<std::string> argv;
    // NAME=VALUE entries for its environment where it has no NAME yet.
    std::vector<std::string> defaults;
};

// Starts the command in cwd with /dev/null as its standard input and out and
// err as its standard output and error. A child that cannot set these up
// exits with 126, one that cannot run the program with 127.
pid_t startProcess(const std::string& cwd, const Command& command, int out, int err);

// Waits for the process: its exit status, or 128 + the signal that ended it.
int finishProcess(pid_t pid);

// Runs the command to its end with its output thrown away: its status.
int runQuietly(const Command& command);

} // namespace d88test

#endif
