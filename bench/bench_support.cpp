#include "bench_support.h"

#include "bench_images.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace d88bench {

namespace {

bool failed = false;
std::unique_ptr<TempDir> imageDir;
Images imageFiles;

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void writeImages()
{
    imageDir = std::make_unique<TempDir>();
    imageFiles.sample = imageDir->file("sample.d88");
    imageFiles.disksA64 = imageDir->file("disks-a-64.d88");
    // The sample comes from mksample itself, so the figures are for the very
    // image that the quick start and docs/performance.md use.
    const char* const mksample[] = {D88CUT_MKSAMPLE_PATH, imageFiles.sample.c_str(), nullptr};
    if (!exitedWithZero(runProcess(imageDir->path().c_str(), mksample))) {
        throw std::runtime_error("mksample could not write " + imageFiles.sample);
    }
    d88test::writeFile(imageFiles.disksA64, disksA(64));
}

} // namespace

const Images& images()
{
    return imageFiles;
}

ProcessRun runProcess(const char* dir, const char* const argv[])
{
    ProcessRun run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        return run;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::chdir(dir) != 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
            ::_exit(127);
        }
        // execv takes char* const[] for C's sake; it changes nothing.
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    rusage usage = {};
    if (::wait4(pid, &run.status, 0, &usage) != pid) {
        run.status = -1;
        return run;
    }
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

bool exitedWithZero(const ProcessRun& run)
{
    return run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

void fail(benchmark::State& state, const std::string& why)
{
    failed = true;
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
