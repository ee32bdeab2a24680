#!/usr/bin/env bash
# Fuzzes the image reader with the fuzz preset's libFuzzer target (ASan and
# UBSan): makes the seed corpus with the tests' image builder, replays the
# kept regressions, fuzzes for a bounded time and fails on any finding. Every
# input that fails is saved as fuzz/regressions/<kind>-<hash>.hex (commit it:
# the test suite replays it from then on) and printed to the log. Last, the
# corpus is replayed with source-based coverage, and a function of image/ that
# it does not reach fails the check too.
#
#   fuzz_check.sh SOURCE BUILD FUZZER CORPUS_TOOL COVERAGE_TOOL
#       (the test of cmake --workflow --preset fuzz; FUZZ_SECONDS=600 fuzzes longer)
set -euo pipefail
cd "$1"
build=$2
fuzzer=$3
corpus_tool=$4
coverage_tool=$5
# shellcheck source=tests/checks.sh
source tests/checks.sh

seconds=${FUZZ_SECONDS:-120}
timeout_per_input=30
rss_limit_mb=2048
# The largest seed is about 90 KiB; longer inputs would only slow the search.
max_len=131072

shopt -s nullglob
profdata=$(pick llvm-profdata-14 llvm-profdata || true)
llvm_cov=$(pick llvm-cov-14 llvm-cov || true)
needs "${profdata:-llvm-profdata}" "${llvm_cov:-llvm-cov}"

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
            "$corpus_tool" hex "$file" "$kind found by the fuzz check on $(date -u +%Y-%m-%d)" \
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
