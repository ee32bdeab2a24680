// A fresh temporary directory for tests and benchmarks: temp_dir.cpp on
// POSIX, temp_dir_windows.cpp for the reader tests built for Windows.
#ifndef D88CUT_TESTS_TEMP_DIR_H
#define D88CUT_TESTS_TEMP_DIR_H

#include <string>
#include <vector>

namespace d88test {

// Created under TMPDIR (else /tmp) with an absolute path, so that a child
// process can work in it; removed with everything in it at the end of its
// scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // The names of the entries in it, sorted.
    std::vector<std::string> list() const;

private:
    std::string dir;
};

} // namespace d88test

#endif
