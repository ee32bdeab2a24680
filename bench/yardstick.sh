#!/usr/bin/env bash
# The CPU time of d88cut as a ratio to the yardstick bench/least_io.c, the
# same files cut with the fewest reads, on the B+A image and on 64 disks A:
# the two run in turn, A B A B, and each pair gives a ratio; the median of
# those ratios is printed, with each program's median CPU time.
#
#   bench/yardstick.sh [BUILD_DIR]   default build-bench, as the bench preset makes it
#
# RUNS (default 31) sets the pairs per image.
set -euo pipefail

build=$(realpath "${1:-build-bench}")
runs=${RUNS:-31}
cmake --build "$build" --target d88cut least_io mkimage64 runcost >/dev/null

work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
"$build/bench/mkimage64" --ba "$work/disk-b-then-a.d88"
"$build/bench/mkimage64" "$work/disks-a-64.d88"
mkdir "$work/out"

printf '%-18s %10s %11s %7s\n' image d88cut_ms least_io_ms ratio
for image in disk-b-then-a.d88 disks-a-64.d88; do
    {
        read -r tool_ms _
        read -r yardstick_ms _
        read -r ratio
    } < <("$build/bench/runcost" "$runs" "$work/out" "$build/d88cut" "../$image" \
        -- "$build/bench/least_io" "../$image")
    printf '%-18s %10s %11s %7s\n' "$image" "$tool_ms" "$yardstick_ms" "$ratio"
done
