#include "pipe_files.h"

namespace d88test {

bool makeFifo(const std::string& /*path*/)
{
    return false;
}

FilledPipe::FilledPipe(const Bytes& /*bytes*/)
{
}

FilledPipe::~FilledPipe() = default;

} // namespace d88test
