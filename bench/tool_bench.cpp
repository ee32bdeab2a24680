// Whole runs of the built tool, started by fork and exec as a shell would, in
// a temporary directory that receives the thirteen files. The time is wall
// time: the work happens in the child, not in this process.
#include "bench_support.h"

#include "image_builder.h"
#include "tool_output.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <sys/wait.h>

namespace {

using d88bench::fail;
using d88bench::images;

// The files that a disk A of standard tracks yields.
bool holdsTheCut(const d88bench::TempDir& dir)
{
    try {
        for (const d88test::ExpectedFile& file : d88test::expectedFiles()) {
            if (d88test::readFile(dir.file(file.name)) != file.bytes) {
                return false;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The sample has one disk A among three, the B+A image one among two; the
// image of 64 disks A and the crafted ones are cut 64 times over the same
// thirteen files.
void BM_ToolRun(benchmark::State& state, const std::string d88bench::Images::*image)
{
    d88bench::TempDir dir;
    const char* const argv[] = {D88CUT_TOOL_PATH, (images().*image).c_str(), nullptr};
    // One run before timing, checked, so that only a correct cut is timed.
    d88bench::ProcessRun run = d88bench::runProcess(dir.path().c_str(), argv);
    if (!d88bench::exitedWithZero(run) || !holdsTheCut(dir)) {
        fail(state, "d88cut did not cut the thirteen files");
        return;
    }
    // No peak memory here: Linux counts the pages of this large process, as
    // they stood at the fork, into the child's peak. bench/runcost, a small
    // process, measures it.
    double cpuSeconds = 0;
    for (auto _ : state) {
        run = d88bench::runProcess(dir.path().c_str(), argv);
        if (!d88bench::exitedWithZero(run)) {
            fail(state, "d88cut failed");
            break;
        }
        cpuSeconds += run.cpuSeconds;
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_ToolRun, sample, &d88bench::Images::sample)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolRun, disk_B_then_A, &d88bench::Images::diskBThenA)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolRun, disks_A_64, &d88bench::Images::disksA64)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The crafted images, whose every walk is as long as the reader lets one be.
BENCHMARK_CAPTURE(BM_ToolRun, hostile, &d88bench::Images::hostile)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolRun, dense_chain, &d88bench::Images::denseChain)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolRun, own_start_chain, &d88bench::Images::ownStartChain)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolRun, sparse_chain, &d88bench::Images::sparseChain)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// Every walk of 64 disks crosses 750 records or more 64 KiB apart (98 MB).
BENCHMARK_CAPTURE(BM_ToolRun, long_walks_64, &d88bench::Images::longWalks64)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The tool started without an argument: it prints its usage line and ends,
// so this is the cost of starting the process at all, for comparison.
void BM_ToolStartOnly(benchmark::State& state)
{
    d88bench::TempDir dir;
    const char* const argv[] = {D88CUT_TOOL_PATH, nullptr};
    for (auto _ : state) {
        const d88bench::ProcessRun run = d88bench::runProcess(dir.path().c_str(), argv);
        if (run.status == -1 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 1) {
            fail(state, "d88cut without an argument did not end with status 1");
            break;
        }
    }
}
BENCHMARK(BM_ToolStartOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
