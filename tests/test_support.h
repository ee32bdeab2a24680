// Temporary directories, byte comparisons and running the built tool.
//
// The tool tests run the native d88cut, or a Windows d88cut.exe under Wine
// when the environment names both:
//
//   D88CUT_TEST_EXE       the absolute path of the tool to run in place of the built one
//   D88CUT_TEST_WINE      the Wine loader that runs it, when it is a d88cut.exe
//   D88CUT_TEST_LAUNCHER  a program that runs another machine's Linux binary
//                         (qemu-aarch64, qemu-arm), as "LAUNCHER TOOL ARGS..."
//
// WINEPREFIX must name a prefix already made with "wineboot --init": a first
// start would report its setup on stderr, in every test at once.
#ifndef D88CUT_TESTS_TEST_SUPPORT_H
#define D88CUT_TESTS_TEST_SUPPORT_H

#include "image_builder.h"
#include "process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace d88test {

// Succeeds when the bytes are equal; otherwise shows both as hex dumps
// from the first difference.
::testing::AssertionResult sameBytes(const Bytes& wanted, const Bytes& got);

Bytes toBytes(const std::string& text);

struct RunResult {
    int status = -1;
    Bytes out;
    Bytes err;
};

// Runs the tool in cwd with the given arguments after argv[0];
// withProgramName false starts it with an empty argument vector (only a
// native tool can be started so).
RunResult runTool(const std::string& cwd, const std::vector<std::string>& args,
                  bool withProgramName = true);

// The tool's file as this system names it.
std::string toolPath();

// The native tool this build made, whatever D88CUT_TEST_EXE names.
std::string nativeToolPath();

// The argument vector that starts the tool with args: under Wine, Wine's
// loader first.
std::vector<std::string> toolCommand(const std::vector<std::string>& args);

// The command that starts the tool with args (see runTool), for startProcess.
Command toolProcess(const std::vector<std::string>& args, bool withProgramName = true);

// True when Wine or another launcher starts the tool.
bool underLauncher();

// True when the tool is a Windows program run under Wine.
bool underWine();

// What the tool sees as argv[0]: its path, or under Wine the Windows path
// that Wine passes (drive Z: is the Unix root).
std::string programName();

// An absolute path as the tool's user writes it: unchanged on POSIX, under
// Wine on drive Z: with backslashes.
std::string toolSidePath(const std::string& path);

// The bytes the tool writes for text lines: on Windows the C library turns
// each LF of a console stream into CR LF.
Bytes consoleText(const std::string& text);

} // namespace d88test

#endif
