/*
 * Does the same job through std::filesystem, holding dir as UTF-8 with forward slashes and turning
 * it back with u8path for each use.
 */
#include "temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace d88test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device seed;
    std::mt19937 pick(seed());
    // An existing name makes create_directory return false and leaves dir empty, so another random
    // number is tried, up to 100 times.
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
        const fs::path candidate = base / ("d88cut-" + std::to_string(pick()));
        if (fs::create_directory(candidate, error)) {
            dir = candidate.generic_u8string();
        }
    }
    if (dir.empty()) {
        throw std::runtime_error("cannot create a directory in " + base.generic_u8string());
    }
}

TempDir::~TempDir()
{
    // Taking an error code keeps remove_all from throwing file system errors out of the
    // destructor.
    std::error_code error;
    fs::remove_all(fs::u8path(dir), error);
}

std::vector<std::string> TempDir::list() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::u8path(dir), error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().u8string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace d88test
