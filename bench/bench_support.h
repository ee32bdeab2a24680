// Shared by the benchmarks: the image files they read, written once per run
// into a temporary directory, child processes, and failure that reaches the
// exit status.
#ifndef D88CUT_BENCH_BENCH_SUPPORT_H
#define D88CUT_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include "temp_dir.h"

#include <string>

namespace d88bench {

using d88test::TempDir;

struct Images {
    std::string sample;   // the sample image, as mksample writes it
    std::string disksA64; // 64 disks lettered A, as mkimage64 writes it
};

// Written by main before any benchmark runs.
const Images& images();

struct ProcessRun {
    int status = -1;       // wait status; -1 when it could not be started
    double cpuSeconds = 0; // user + system time of the child
    long maxRssKb = 0;     // peak resident memory of the child
};

// Runs argv[0] with argv (null-terminated) in dir, as a shell would, with
// its standard output and error sent to /dev/null.
ProcessRun runProcess(const char* dir, const char* const argv[]);
bool exitedWithZero(const ProcessRun& run);

// SkipWithError alone leaves the exit status 0; this also makes it 1, so a
// broken benchmark fails CI.
void fail(benchmark::State& state, const std::string& why);

} // namespace d88bench

#endif
