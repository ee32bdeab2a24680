#include "pipe_files.h"

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace d88test {

bool makeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

FilledPipe::FilledPipe(const Bytes& bytes)
{
    // A pipe's buffer takes at least 4096 bytes, so the write does not wait.
    if (bytes.size() > 4096 || ::pipe(ends) != 0 ||
        ::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot fill a pipe");
    }
    readPath = "/dev/fd/" + std::to_string(ends[0]);
}

FilledPipe::~FilledPipe()
{
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace d88test
