#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each once, very briefly: a check
# that they still build and work, not a measurement (docs/performance.md).
#
#   bash .ci/bench.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

section "building the benchmarks in build-bench"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=ON \
    -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=ON
# Fails here if Google Benchmark was not found and the target is missing.
cmake --build build-bench --target d88cut_bench mkimage64

section "one short pass of each benchmark"
# Exits non-zero when a benchmark reports an error or none ran.
if build-bench/bench/d88cut_bench --benchmark_min_time=0.01; then
    pass benchmarks "every benchmark ran once without an error"
else
    fail benchmarks "a benchmark reported an error, or none ran"
fi
checks_done
