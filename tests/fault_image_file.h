// An image file that a test can make fail: linked in place of the system's
// side (platform/image_file_posix.cpp), it reads a real file but fails or
// cuts short the reads that touch the stretches a test names, as a failing
// disk does. The tests name a read by what it covers ("the header of track
// 63's fifth record"), never by its place in the order of reads.
//
// A program built with it (the tool's test build) takes its faults from the
// environment, D88CUT_READ_FAULTS, one fault a line or separated by ';':
//
//   MODE FROM TO ERROR TIMES      e.g. "bad 360000 360512 5 -1"
//
// MODE is bad, whole, short or over (ReadFault::Mode), FROM and TO the file
// offsets of the stretch, ERROR the errno value of a failed read and TIMES
// how many reads it acts on (-1: every one).
#ifndef D88CUT_TESTS_FAULT_IMAGE_FILE_H
#define D88CUT_TESTS_FAULT_IMAGE_FILE_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d88test {

struct ReadFault {
    enum Mode {
        // A bad spot as Linux shows one: a read that starts before it gives
        // the bytes up to it, a read that starts inside it fails.
        BadSpot,
        // As some devices and network file systems do: a read that touches
        // the stretch fails whole, whatever else it asked for.
        WholeRead,
        // No error at all: a read that starts before the stretch and runs
        // into it gives only the bytes up to it (a signal, a network file
        // system), and one that starts at it is served.
        ShortCount,
        // A broken layer: a read that touches the stretch says that it gave
        // as many bytes more than were asked for as the stretch is long,
        // though it wrote only those asked for.
        OverCount,
    };
    Mode mode = BadSpot;
    int64_t from = 0;
    int64_t to = 0;
    int error = EIO;
    // Reads it acts on before it is gone; -1: every read.
    int times = -1;
};

// Replaces the faults in force; an empty list makes the file healthy.
void setReadFaults(const std::vector<ReadFault>& faults);

// One call of readImageFileAt as it went.
struct ReadCall {
    int64_t offset;
    size_t count;
    int64_t result; // bytes, or -1
};

// The reads made since the faults were last set.
const std::vector<ReadCall>& readCalls();

// The faults as D88CUT_READ_FAULTS spells them.
std::string faultsText(const std::vector<ReadFault>& faults);

} // namespace d88test

#endif
