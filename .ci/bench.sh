#!/usr/bin/env bash
# Runs each benchmark of the default build once, very briefly: a check that
# they still build and work, not a measurement (bench/measure.sh and
# docs/performance.md give the figures, on demand).
#
#   bash .ci/bench.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

want_installed cmake make g++ libbenchmark-dev
install_wanted

section "the benchmarks, built with the default preset"
build_once default
# Google Benchmark missing, the default build leaves the benchmarks out.
[[ -x build/bench/d88cut_bench ]] || stop benchmarks "build/bench/d88cut_bench was not built"

section "one short pass of each benchmark"
# Exits non-zero when a benchmark reports an error or none ran.
if build/bench/d88cut_bench --benchmark_min_time=0.01; then
    pass benchmarks "every benchmark ran once without an error"
else
    fail benchmarks "a benchmark reported an error, or none ran"
fi
checks_done
