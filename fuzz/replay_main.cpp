// Runs the fuzz entry on inputs without libFuzzer: the tests replay the seed
// corpus and the kept regressions through it.
//
//   d88image_replay [--allow-empty] PATH...
//
// Each PATH is an input file or a directory of them (taken in name order,
// skipping hidden files and *.md). A .hex file is decoded first. Fails when
// an input cannot be read or no input is found, unless --allow-empty.
#include "hex_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool isSkipped(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name.empty() || name[0] == '.' || path.extension() == ".md";
}

// The files that PATH stands for; false if it names nothing usable.
bool collect(const std::string& arg, std::vector<std::string>& files)
{
    std::error_code error;
    if (!fs::is_directory(arg, error)) {
        files.push_back(arg);
        return true;
    }
    std::vector<std::string> found;
    for (fs::directory_iterator it(arg, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && !isSkipped(it->path())) {
            found.push_back(it->path().string());
        }
    }
    if (error) {
        std::fprintf(stderr, "d88image_replay: cannot list %s: %s\n", arg.c_str(),
                     error.message().c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    bool allowEmpty = false;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--allow-empty") == 0) {
            allowEmpty = true;
        } else if (!collect(argv[k], files)) {
            return 1;
        }
    }

    for (const std::string& file : files) {
        const std::optional<d88fuzz::Bytes> input = d88fuzz::loadInput(file);
        if (!input) {
            std::fprintf(stderr, "d88image_replay: cannot read %s\n", file.c_str());
            return 1;
        }
        // Named first, so that a crash below points at its input.
        std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), input->size());
        std::fflush(stderr);
        LLVMFuzzerTestOneInput(input->data(), input->size());
    }
    if (files.empty() && !allowEmpty) {
        std::fprintf(stderr, "d88image_replay: no inputs\n");
        return 1;
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
