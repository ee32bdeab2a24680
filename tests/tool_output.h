// What the tool prints and cuts for the product's disks, shared by the tests
// that run it and by mksample. The files are the test's own oracle: written
// from where the sectors lie on a disk the image builder makes, not from the
// tool's table.
#ifndef D88CUT_TESTS_TOOL_OUTPUT_H
#define D88CUT_TESTS_TOOL_OUTPUT_H

#include "image_builder.h"

#include <string>
#include <vector>

namespace d88test {

struct ExpectedFile {
    std::string name;
    Bytes bytes;
};

// What a disk lettered A of the product yields, from productDisk('A', 74) or
// longer, in the order the tool cuts them: PROG, 104 sectors from track 1
// R1, then MUS00 to MUS11, 16 sectors each from R9 of tracks 62 to 73.
const std::vector<ExpectedFile>& expectedFiles();

// Their names, in that order.
const std::vector<std::string>& outputNames();

// The names without the one given.
std::vector<std::string> namesWithout(const std::string& name,
                                      const std::vector<std::string>& names = outputNames());

// The bytes of the file of that name.
Bytes expectedFile(const std::string& name);

// "MUS00" to "MUS11".
std::string musName(int k);

// The "cutting ... NAME" line of each name.
std::string cuttingLines(const std::vector<std::string>& names = outputNames());

} // namespace d88test

#endif
