/*
 * Builds the image files that the benchmarks read, runs the benchmarks and turns the outcome into
 * an exit status. main takes the options, has the files written and only then runs anything, since
 * the benchmarks get their paths from a shared set that is empty until that point. A benchmark
 * that fails sets a shared flag, which main reads once the last one has ended.
 */
#include "bench_support.h"

#include "bench_images.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>

namespace d88bench {

namespace {

bool failed = false;
std::unique_ptr<TempDir> imageDir;
Images imageFiles;

void writeImages()
{
    imageDir = std::make_unique<TempDir>();
    imageFiles.sample = imageDir->file("sample.d88");
    imageFiles.disksA64 = imageDir->file("disks-a-64.d88");
    // The sample comes from mksample itself, so the figures are for the very
    // image that the quick start and docs/performance.md use.
    const char* const mksample[] = {D88CUT_MKSAMPLE_PATH, imageFiles.sample.c_str(), nullptr};
    // The child's own messages go to /dev/null, so the exception names the path; main prints it
    // and ends with status 1.
    if (!exitedWithZero(runProcess(imageDir->path().c_str(), mksample))) {
        throw std::runtime_error("mksample could not write " + imageFiles.sample);
    }
    // Each image is a temporary freed at the end of its statement, so no two of the large ones are
    // held in memory together.
    d88test::writeFile(imageFiles.disksA64, disksA(64));
    imageFiles.diskBThenA = imageDir->file("disk-b-then-a.d88");
    d88test::writeFile(imageFiles.diskBThenA, diskBThenA());
    imageFiles.hostile = imageDir->file("hostile.d88");
    d88test::writeFile(imageFiles.hostile, hostileDisks());
    imageFiles.denseChain = imageDir->file("dense.d88");
    d88test::writeFile(imageFiles.denseChain, denseChain());
    imageFiles.ownStartChain = imageDir->file("own-starts.d88");
    d88test::writeFile(imageFiles.ownStartChain, ownStartChain());
    imageFiles.sparseChain = imageDir->file("sparse.d88");
    d88test::writeFile(imageFiles.sparseChain, sparseChain());
    imageFiles.longWalks64 = imageDir->file("long-walks-64.d88");
    d88test::writeFile(imageFiles.longWalks64, longWalks64());
}

} // namespace

const Images& images()
{
    return imageFiles;
}

void fail(benchmark::State& state, const std::string& why)
{
    failed = true;
    // SkipWithError does not leave the calling function, so a benchmark must break or return by
    // itself after this.
    state.SkipWithError(why.c_str());
}

} // namespace d88bench

int main(int argc, char* argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    try {
        d88bench::writeImages();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88cut_bench: %s\n", e.what());
        return 1;
    }
    const size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    d88bench::imageDir.reset();
    // A filter that matches nothing proves nothing either.
    return d88bench::failed || ran == 0 ? 1 : 0;
}
