// Runs one command, or two in turn, N times each in a directory, and prints
// the median CPU time (user + system) and the peak memory of each run of it.
// Two commands alternate run by run, so that whatever else loads the machine
// falls on both alike; their ratio is then a fair one.
//
//   runcost N DIR CMD [ARG...] [-- CMD2 [ARG...]]
//
// Prints "cpu_ms_median maxrss_kB" for each command on a line of its own,
// and for two commands a third line: the median of the ratios of the first's
// CPU time to the second's, run by run. A run that fails ends it with
// status 1. Linux counts the pages a child had
// before its exec into its peak, so the peak is never below this program's
// own, about 1.1 MB: the same floor as GNU time's.
#include "process_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Command {
    std::vector<const char*> argv; // null-terminated
    std::vector<double> cpuMs;
    long maxRssKb = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 3 ? std::atoi(argv[1]) : 0;
    if (runs < 1) {
        std::fprintf(stderr, "usage: runcost N DIR CMD [ARG...] [-- CMD2 [ARG...]]\n");
        return 2;
    }
    const char* dir = argv[2];
    std::vector<Command> commands(1);
    for (int k = 3; k < argc; ++k) {
        if (std::strcmp(argv[k], "--") == 0 && commands.size() == 1) {
            commands.emplace_back();
        } else {
            commands.back().argv.push_back(argv[k]);
        }
    }
    for (Command& command : commands) {
        if (command.argv.empty()) {
            std::fprintf(stderr, "runcost: a command is empty\n");
            return 2;
        }
        command.argv.push_back(nullptr);
    }
    for (int run = 0; run < runs; ++run) {
        for (Command& command : commands) {
            const d88bench::ProcessRun result = d88bench::runProcess(dir, command.argv.data());
            if (!d88bench::exitedWithZero(result)) {
                std::fprintf(stderr, "runcost: %s failed\n", command.argv[0]);
                return 1;
            }
            command.cpuMs.push_back(result.cpuSeconds * 1e3);
            command.maxRssKb = std::max(command.maxRssKb, result.maxRssKb);
        }
    }
    for (const Command& command : commands) {
        std::printf("%.3f %ld\n", median(command.cpuMs), command.maxRssKb);
    }
    if (commands.size() == 2) {
        // Each pair ran back to back, under the same load: its ratio is
        // steadier than the ratio of the two medians.
        std::vector<double> ratios;
        for (int run = 0; run < runs; ++run) {
            const double second = commands[1].cpuMs[static_cast<size_t>(run)];
            ratios.push_back(second > 0 ? commands[0].cpuMs[static_cast<size_t>(run)] / second : 0);
        }
        std::printf("%.3f\n", median(ratios));
    }
    return 0;
}
