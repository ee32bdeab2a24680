// Temporary directories, byte comparisons and running the built tool.
#ifndef D88CUT_TESTS_TEST_SUPPORT_H
#define D88CUT_TESTS_TEST_SUPPORT_H

#include "image_builder.h"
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

// Runs the built d88cut in cwd with the given arguments after argv[0];
// withProgramName false starts it with an empty argument vector.
RunResult runTool(const std::string& cwd, const std::vector<std::string>& args,
                  bool withProgramName = true);

std::string toolPath();

} // namespace d88test

#endif
