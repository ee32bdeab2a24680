// The files the tool cuts as its table gives them (product.h): their names,
// their count and the order they are cut in, so that a test whose point is
// not the table follows it. Their bytes are the image builder's sectors at
// the place the table names; where the files lie is checked apart, against
// the tests' own oracle (tool_output.h).
#ifndef D88CUT_TESTS_PRODUCT_FILES_H
#define D88CUT_TESTS_PRODUCT_FILES_H

#include "image_builder.h"
#include "product.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace d88test {

// The names, in the order the tool cuts them.
inline const std::vector<std::string>& cutNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list(CUT_FILE_COUNT);
        std::transform(std::begin(CUT_FILES.files), std::end(CUT_FILES.files), list.begin(),
                       [](const CutFile& file) { return std::string(file.name); });
        return list;
    }();
    return names;
}

// The names in the order a folder's listing gives them.
inline std::vector<std::string> listed(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of the file of that name, as the builder laid the sectors of
// its run on productDisk('A', 74).
inline Bytes cutFile(const std::string& name)
{
    const auto* file = std::find_if(std::begin(CUT_FILES.files), std::end(CUT_FILES.files),
                                    [&name](const CutFile& f) { return name == f.name; });
    if (file == std::end(CUT_FILES.files)) {
        throw std::invalid_argument("the tool cuts no file named " + name);
    }
    const ExtractRow& row = file->row;
    constexpr int32_t SECTOR_BYTES = 256;
    const Bytes run =
        sectorRun(row.track, row.r, (row.skip + row.length + SECTOR_BYTES - 1) / SECTOR_BYTES);
    return {run.begin() + row.skip, run.begin() + row.skip + row.length};
}

} // namespace d88test

#endif
