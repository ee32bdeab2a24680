// What the tool prints and cuts for the product's disks, shared by the tests
// that run it.
#ifndef D88CUT_TESTS_TOOL_OUTPUT_H
#define D88CUT_TESTS_TOOL_OUTPUT_H

#include "image_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d88test {

// "Disk L を認識しました.\n" in Shift_JIS, with the letter byte raw.
std::string recognised(uint8_t letter);

// "MUS00" to "MUS11".
std::string musName(int k);

// PROG, then MUS00 to MUS11: the order the tool cuts them in.
const std::vector<std::string>& outputNames();

// The "cutting ... NAME" line of each name.
std::string cuttingLines(const std::vector<std::string>& names = outputNames());

// What each output file must hold when cut from productDisk('A', 74).
Bytes expectedFile(const std::string& name);

} // namespace d88test

#endif
