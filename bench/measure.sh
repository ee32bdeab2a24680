#!/usr/bin/env bash
# Whole runs of d88cut over the sample image and over 64 disks lettered A:
# peak memory and elapsed time (GNU time), and the read and lseek calls on
# the image file with the bytes they returned (strace). The figures in
# docs/performance.md come from here.
#
#   bench/measure.sh [BUILD_DIR]     default build-bench, as .ci/bench.sh makes it
set -euo pipefail

build=$(realpath "${1:-build-bench}")
for tool in /usr/bin/time strace; do
    command -v "$tool" >/dev/null || { echo "measure.sh: $tool is missing (apt-get install time strace)" >&2; exit 1; }
done
cmake --build "$build" --target d88cut mksample mkimage64 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/mksample" "$work/sample.d88"
"$build/bench/mkimage64" "$work/disks-a-64.d88"
mkdir "$work/out"

printf '%-16s %10s %9s %7s %7s %10s %7s %7s %10s\n' \
    image size elapsed user_s sys_s maxrss_kB read lseek bytes_read
for image in sample.d88 disks-a-64.d88; do
    cd "$work/out"
    /usr/bin/time -v -o ../time.txt "$build/d88cut" "../$image" >/dev/null 2>&1
    strace -o ../trace.txt -s 0 -e trace=openat,read,lseek -e signal=none \
        "$build/d88cut" "../$image" >/dev/null 2>&1
    cd "$work"
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' time.txt)
    user=$(sed -n 's/.*User time (seconds): //p' time.txt)
    sys=$(sed -n 's/.*System time (seconds): //p' time.txt)
    maxrss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
    # Only the calls on the image's descriptor; it stays open to the end, so
    # its number is never reused.
    counts=$(awk -v name="\"../$image\"" '
        $0 ~ /^openat\(/ && index($0, name) { fd = $NF }
        fd != "" && index($0, "read(" fd ",") == 1 { reads++; if ($NF > 0) bytes += $NF }
        fd != "" && index($0, "lseek(" fd ",") == 1 { lseeks++ }
        END { printf "%d %d %d", reads, lseeks, bytes }' trace.txt)
    read -r reads lseeks bytes <<<"$counts"
    printf '%-16s %10d %9s %7s %7s %10s %7d %7d %10d\n' "$image" "$(stat -c %s "$image")" \
        "$elapsed" "$user" "$sys" "$maxrss" "$reads" "$lseeks" "$bytes"
done
