/*
 * Builds the names, contents and printed lines that a run is compared with. One list, made on
 * first use and then shared by reference, pairs each name with its bytes; the plain name list and
 * the lookup by name both draw on it. Filtering names and printing lines keep the order of the
 * names handed in.
 */
#include "tool_output.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace d88test {

std::string musName(int k)
{
    char name[8];
    // The result is the length the text needs, not what was stored, so the number may take at most
    // four characters: with MUS and the NUL they fill the buffer.
    const int length = std::snprintf(name, sizeof name, "MUS%02d", k);
    return {name, static_cast<size_t>(length > 0 ? length : 0)};
}

const std::vector<ExpectedFile>& expectedFiles()
{
    static const std::vector<ExpectedFile> files = [] {
        std::vector<ExpectedFile> list{{"PROG", sectorRun(1, 1, 104)}};
        for (int k = 0; k < 12; ++k) {
            // k = 11 starts at track 73 R9 and its sixteen sectors end at track 74 R8, so the last
            // file needs a disk that reaches track 74.
            list.push_back({musName(k), sectorRun(62 + k, 9, 16)});
        }
        return list;
    }();
    return files;
}

const std::vector<std::string>& outputNames()
{
    static const std::vector<std::string> names = [] {
        // Sized first, since transform assigns to existing elements.
        std::vector<std::string> list(expectedFiles().size());
        std::transform(expectedFiles().begin(), expectedFiles().end(), list.begin(),
                       [](const ExpectedFile& file) { return file.name; });
        return list;
    }();
    return names;
}

std::vector<std::string> namesWithout(const std::string& name,
                                      const std::vector<std::string>& names)
{
    std::vector<std::string> rest;
    std::copy_if(names.begin(), names.end(), std::back_inserter(rest),
                 [&name](const std::string& other) { return other != name; });
    return rest;
}

Bytes expectedFile(const std::string& name)
{
    const std::vector<ExpectedFile>& files = expectedFiles();
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&name](const ExpectedFile& f) { return f.name == name; });
    if (file == files.end()) {
        throw std::invalid_argument("no output file is named " + name);
    }
    return file->bytes;
}

std::string cuttingLines(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        out += "cutting ... " + name + "\n";
    }
    return out;
}

} // namespace d88test
