#!/usr/bin/env bash
# Fuzzes the image reader: builds the libFuzzer target with ASan and UBSan in
# build-fuzz/, makes the seed corpus with the tests' image builder, replays the
# kept regressions, fuzzes for a bounded time and fails on any finding. Every
# input that fails is saved as fuzz/regressions/<kind>-<hash>.hex (commit it:
# the test suite replays it from then on) and printed to the log. Last, the
# corpus is replayed with source-based coverage, and a function of image/ that
# it does not reach fails the run too.
#
#   bash .ci/fuzz.sh                       (from the project root)
#   FUZZ_SECONDS=600 bash .ci/fuzz.sh      fuzz longer
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

build="build-fuzz"
seconds=${FUZZ_SECONDS:-120}
timeout_per_input=30
rss_limit_mb=2048
# The largest seed is about 90 KiB; longer inputs would only slow the search.
max_len=131072

shopt -s nullglob

# --- tools -------------------------------------------------------------------

libfuzzer_works() {
    local probe
    probe=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    "$1" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
    local status=$?
    rm -rf "$probe"
    return $status
}

cxx=$(pick clang++-14 clang++ || true)
profdata=$(pick llvm-profdata-14 llvm-profdata || true)
llvm_cov=$(pick llvm-cov-14 llvm-cov || true)
if [[ -z $cxx || -z $profdata || -z $llvm_cov ]] || ! command -v cmake >/dev/null ||
    ! command -v make >/dev/null || ! libfuzzer_works "$cxx"; then
    want clang-14 libclang-rt-14-dev llvm-14 cmake make
    install_wanted
    cxx=$(pick clang++-14 clang++)
    profdata=$(pick llvm-profdata-14 llvm-profdata)
    llvm_cov=$(pick llvm-cov-14 llvm-cov)
fi
echo "compiler: $cxx ($("$cxx" --version | head -n 1))"

# --- build -------------------------------------------------------------------
section "building the fuzz target in $build"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DD88CUT_WERROR=ON -DD88CUT_BUILD_FUZZERS=ON -DD88CUT_BUILD_TESTS=OFF \
    -DD88CUT_BUILD_BENCHMARKS=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    exit 1
}
cmake --build "$build" -j"$(nproc)" --target d88image_fuzzer d88image_fuzz_corpus d88image_fuzz_coverage

fuzzer=$build/fuzz/d88image_fuzzer
corpus_tool=$build/fuzz/d88image_fuzz_corpus
coverage_tool=$build/fuzz/d88image_fuzz_coverage
seeds=$build/seeds
regressions=$build/regressions
corpus=$build/corpus
artifacts=$build/artifacts
rm -rf "$seeds" "$regressions" "$artifacts" "$build/coverage"
mkdir -p "$corpus" "$artifacts" "$build/coverage"

section "seed corpus"
"$corpus_tool" seeds "$seeds"
kept=(fuzz/regressions/*.hex)
"$corpus_tool" decode "$regressions" "${kept[@]}"
echo "${#kept[@]} kept regression inputs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fuzz_options=(-timeout="$timeout_per_input" -rss_limit_mb="$rss_limit_mb" -max_len="$max_len")

# --- findings ----------------------------------------------------------------
# What libFuzzer leaves for a failing input (slow-unit-* are no failure).
finding_files() {
    local file
    for file in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* \
        "$artifacts"/oom-*; do
        echo "$file"
    done
}

# Saves each failing input under fuzz/regressions/ and shows it in the log.
save_findings() {
    local file kind hash target found=0
    for file in $(finding_files); do
        kind=$(basename "$file")
        kind=${kind%%-*}
        hash=$(sha1sum "$file" | cut -c1-16)
        target=fuzz/regressions/$kind-$hash.hex
        if [[ ! -f $target ]]; then
            "$corpus_tool" hex "$file" "$kind found by .ci/fuzz.sh on $(date -u +%Y-%m-%d)" \
                "replayed by the test FuzzReplay.Regressions" >"$target"
        fi
        echo "finding: $kind, kept as $target ($(wc -c <"$file") bytes):"
        cat "$target"
        found=$((found + 1))
    done
    return $((found > 0))
}

# --- regressions and seeds, once each ----------------------------------------
section "replaying the seeds and the kept regressions"
inputs=("$seeds"/* "$regressions"/*)
status=0
"$fuzzer" "${fuzz_options[@]}" -artifact_prefix="$artifacts/" "${inputs[@]}" \
    >"$build/replay.log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
    tail -n 60 "$build/replay.log"
    save_findings || true
    stop replay "an input of the seed corpus or of fuzz/regressions fails"
fi
pass replay "${#inputs[@]} inputs of the seed corpus and fuzz/regressions replayed, no finding"

# --- fuzzing -----------------------------------------------------------------
section "fuzzing for ${seconds} s"
status=0
"$fuzzer" "${fuzz_options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$seeds" "$regressions" \
    >"$build/fuzz.log" 2>&1 || status=$?
grep -E '^(#[0-9]+ +(INITED|DONE)|Done|stat::)' "$build/fuzz.log" || true
if [[ $status -ne 0 || -n $(finding_files) ]]; then
    tail -n 80 "$build/fuzz.log"
    save_findings || true
    stop fuzzing "the fuzzer reported a finding (exit status $status); inputs kept under fuzz/regressions/"
fi
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz.log")
units=$(find "$corpus" -type f | wc -l)

# --- coverage ----------------------------------------------------------------
section "coverage of image/ by the seeds, the regressions and the corpus"
LLVM_PROFILE_FILE="$build/coverage/replay-%p.profraw" \
    "$coverage_tool" --allow-empty "$seeds" "$regressions" "$corpus" >"$build/coverage.log" 2>&1 || {
    tail -n 40 "$build/coverage.log"
    stop coverage "the coverage build fails on the corpus"
}
"$profdata" merge -sparse "$build"/coverage/replay-*.profraw -o "$build/coverage/replay.profdata"
cov_args=("$coverage_tool" -instr-profile="$build/coverage/replay.profdata")
reader_files=(image/d88image.cpp image/d88image.h image/image_stream.cpp image/image_stream.h)
"$llvm_cov" report "${cov_args[@]}" --show-functions "${reader_files[@]}"
"$llvm_cov" report "${cov_args[@]}" "${reader_files[@]}" | tee "$build/coverage/report.txt"
# TOTAL  regions missed cover  functions missed executed  lines missed cover ...
read -r functions missed_functions lines_cover regions_cover < <(
    awk '$1 == "TOTAL" { print $5, $6, $10, $4 }' "$build/coverage/report.txt")

pass fuzzing "fuzzed ${seconds} s: ${execs:-?} inputs run, $units inputs in $corpus, no finding"
reached="$((functions - missed_functions)) of $functions functions reached, lines $lines_cover, regions $regions_cover"
if [[ $missed_functions -ne 0 ]]; then
    fail coverage "image/: $reached; the corpus leaves $missed_functions unreached"
else
    pass coverage "image/: $reached"
fi
checks_done
