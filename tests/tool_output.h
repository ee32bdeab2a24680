// What the tool prints and cuts for the product's disks, shared by the tests
// that run it and by mksample. The names, their count and their order follow
// the tool's table (product_files.h), so that a test whose point is not the
// table goes on passing when the table grows. expectedFiles() is apart: the
// tests' own account of where the files lie, written from the sectors the
// image builder lays, which one test holds the table to.
#ifndef D88CUT_TESTS_TOOL_OUTPUT_H
#define D88CUT_TESTS_TOOL_OUTPUT_H

#include "image_builder.h"
#include "product_files.h"

#include <string>
#include <vector>

namespace d88test {

struct ExpectedFile {
    std::string name;
    Bytes bytes;
};

// What a disk lettered A of the product yields, by the tests' own account,
// from productDisk('A', 74) or longer, in the order the tool cuts them:
// PROG, 104 sectors from track 1 R1, then MUS00 to MUS11, 16 sectors each
// from R9 of tracks 62 to 73.
const std::vector<ExpectedFile>& expectedFiles();

// Their names, in that order.
const std::vector<std::string>& outputNames();

// The bytes of the file of that name, by that account.
Bytes expectedFile(const std::string& name);

// "MUS00" to "MUS11".
std::string musName(int k);

// The names without the one given.
std::vector<std::string> namesWithout(const std::string& name,
                                      const std::vector<std::string>& names = cutNames());

// The "cutting ... NAME" line of each name.
std::string cuttingLines(const std::vector<std::string>& names = cutNames());

} // namespace d88test

#endif
