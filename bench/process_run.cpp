/*
 * Runs one child by fork and exec, waits for it and reports its wait status, CPU time and peak
 * memory. A failed fork or wait leaves the status at -1, which exitedWithZero counts as a failure.
 */
#include "process_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace d88bench {

namespace {

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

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
        // The chdir comes before execv, so a relative argv[0] is resolved from dir.
        if (null < 0 || ::chdir(dir) != 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
            ::_exit(127);
        }
        // execv takes char* const[] for C's sake; it changes nothing.
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    rusage usage = {};
    // wait4 gives the usage of this child, where getrusage would sum the CPU time of the earlier
    // ones too.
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

} // namespace d88bench
