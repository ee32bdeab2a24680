/*
 * Makes a uniquely named directory, keeps its resolved path in dir for listing, and removes the
 * tree when the object dies. The constructor throws if it cannot finish, so a constructed object
 * has a directory.
 */
#include "temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

namespace d88test {

namespace {

// A nonzero return ends the nftw walk, so the first entry that cannot be removed stops the
// cleanup.
int removeEntry(const char* path, const struct stat* /*info*/, int /*type*/, struct FTW* /*walk*/)
{
    return std::remove(path);
}

} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/d88cut-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a directory in " + pattern);
    }
    // Resolving makes the path absolute even when TMPDIR is relative.
    char resolved[PATH_MAX];
    if (::realpath(pattern.c_str(), resolved) == nullptr) {
        ::rmdir(pattern.c_str());
        throw std::runtime_error("cannot resolve " + pattern);
    }
    dir = resolved;
}

// FTW_DEPTH visits contents before their directory, which must be empty to go; FTW_PHYS removes
// links without following them.
TempDir::~TempDir()
{
    ::nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> TempDir::list() const
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    for (;;) {
        // A failed read must not pass for an empty folder.
        errno = 0;
        const dirent* entry = ::readdir(d);
        if (entry == nullptr) {
            // Saved first, because closedir may change errno.
            const int error = errno;
            ::closedir(d);
            if (error != 0) {
                throw std::runtime_error("cannot list " + dir + ": " + std::strerror(error));
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace d88test
