#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each once, very briefly: a check
# that they still build and work, not a measurement (docs/performance.md).
set -euo pipefail

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=ON \
    -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=ON
# Fails here if Google Benchmark was not found and the target is missing.
cmake --build build-bench --target d88cut_bench mkimage64

# Exits non-zero when a benchmark reports an error or none ran.
build-bench/bench/d88cut_bench --benchmark_min_time=0.01
