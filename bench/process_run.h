// Runs a program as a shell would and reports what the run cost the child.
#ifndef D88CUT_BENCH_PROCESS_RUN_H
#define D88CUT_BENCH_PROCESS_RUN_H

namespace d88bench {

struct ProcessRun {
    int status = -1;       // wait status; -1 when it could not be started
    double cpuSeconds = 0; // user + system time of the child
    long maxRssKb = 0;     // peak resident memory of the child
};

// Runs argv[0] with argv (null-terminated) in dir, with its standard output
// and error sent to /dev/null.
ProcessRun runProcess(const char* dir, const char* const argv[]);
bool exitedWithZero(const ProcessRun& run);

} // namespace d88bench

#endif
