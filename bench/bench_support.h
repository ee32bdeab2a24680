// Shared by the benchmarks: the image files they read, written once per run
// into a temporary directory, child processes, and failure that reaches the
// exit status.
#ifndef D88CUT_BENCH_BENCH_SUPPORT_H
#define D88CUT_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include "process_run.h"
#include "temp_dir.h"

#include <string>

namespace d88bench {

using d88test::TempDir;

struct Images {
    std::string sample;        // the sample image, as mksample writes it
    std::string disksA64;      // 64 disks lettered A, as mkimage64 writes it
    std::string diskBThenA;    // mkimage64 --ba
    std::string hostile;       // mkimage64 --hostile
    std::string denseChain;    // mkimage64 --dense
    std::string ownStartChain; // mkimage64 --own-starts
    std::string sparseChain;   // mkimage64 --sparse
    std::string longWalks64;   // mkimage64 --long-walks-64
};

// Written by main before any benchmark runs.
const Images& images();

// SkipWithError alone leaves the exit status 0; this also makes it 1, so a
// broken benchmark fails CI.
void fail(benchmark::State& state, const std::string& why);

} // namespace d88bench

#endif
