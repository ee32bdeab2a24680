#include "close_streams.h"

#include "tell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The stream's, not a cut's: kept over every cut of a process and told once.
int standardOutputError = 0;

} // namespace

// A C library that writes each line at once (msvcrt does, to a file) fails
// there, not at the flush: the reason is kept from the first failure.
void noteStandardOutputError()
{
    if (standardOutputError == 0 && std::ferror(stdout) != 0) {
        standardOutputError = errno;
    }
}

// Output still in the buffer goes out now, so that a failure to write it (a
// full disk, a closed pipe) is seen and told, not lost at exit.
bool finishStandardOutput()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed && standardOutputError == 0) {
        standardOutputError = errno;
    }
    if (!flushed || std::ferror(stdout) != 0) {
        const int error = standardOutputError != 0 ? standardOutputError : EIO;
        report(stderr, Message::CannotWriteOutput, {reasonArgument(error)},
               "cannot write standard output: %s\n", std::strerror(error));
        return false;
    }
    return true;
}

// Standard error is unbuffered: a write that failed has set its error flag.
bool finishStandardError()
{
    return std::ferror(stderr) == 0;
}
