// Files that are not regular files, for the tests of what cannot be an image.
// POSIX makes them; Windows has no FIFO and no path to a pipe's end, so there
// each helper says it made nothing.
#ifndef D88CUT_TESTS_PIPE_FILES_H
#define D88CUT_TESTS_PIPE_FILES_H

#include "image_builder.h"

#include <string>

namespace d88test {

// Makes a FIFO at path; false where the system has none.
bool makeFifo(const std::string& path);

// A pipe that already holds bytes, open at both ends while it lives.
class FilledPipe {
public:
    explicit FilledPipe(const Bytes& bytes);
    ~FilledPipe();
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;

    // A path that opens its read end; empty where the system has none.
    const std::string& path() const { return readPath; }

private:
    int ends[2] = {-1, -1};
    std::string readPath;
};

} // namespace d88test

#endif
