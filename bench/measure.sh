#!/usr/bin/env bash
# Whole runs of d88cut over the images of docs/performance.md: the read,
# pread and lseek calls on the image file with the bytes they returned
# (strace), the median CPU time of paired runs and the peak memory (runcost).
# Given a second program that takes an image path in the same way (another
# build of d88cut, say), it runs beside d88cut in the same loop, and the
# ratios of the two are printed too.
#
#   bench/measure.sh [BUILD_DIR [OTHER_PROGRAM]]   default build-bench, as the bench preset makes it
#
# RUNS (default 15) sets the paired runs per image; CRAFTED=0 leaves out the
# crafted images (mkimage64 --hostile, --dense, --own-starts, --sparse,
# --long-walks-64), whose every walk is as long as one can be, or crosses
# records far apart; they get 3 runs each.
set -euo pipefail

build=$(realpath "${1:-build-bench}")
other=${2:+$(realpath "$2")}
runs=${RUNS:-15}
command -v strace >/dev/null || { echo "measure.sh: strace is missing (apt-get install strace)" >&2; exit 1; }
cmake --build "$build" --target d88cut mksample mkimage64 runcost >/dev/null

here=$(dirname "$(realpath "$0")")
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
"$build/tests/mksample" "$work/sample.d88"
"$build/bench/mkimage64" --ba "$work/disk-b-then-a.d88"
"$build/bench/mkimage64" "$work/disks-a-64.d88"
images=(sample.d88 disk-b-then-a.d88 disks-a-64.d88)
crafted=(hostile dense own-starts sparse long-walks-64)
if [[ ${CRAFTED:-1} != 0 ]]; then
    for kind in "${crafted[@]}"; do
        "$build/bench/mkimage64" "--$kind" "$work/$kind.d88"
        images+=("$kind.d88")
    done
fi
mkdir "$work/out"

# calls PROGRAM IMAGE: "calls bytes" of the read-type and lseek calls on the
# image; -y names each descriptor's file, so only the image's are counted.
calls()
{
    (cd "$work/out" && strace -f -y -s 0 -o ../trace.txt \
        -e trace=read,pread64,readv,preadv,preadv2,lseek -e signal=none "$1" "../$2" >/dev/null 2>&1)
    awk -v path="$work/$2" -f "$here/image_calls.awk" "$work/trace.txt" | cut -d ' ' -f 1,2
}

# ratio A B: A / B to two places, or - where either is unknown.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

printf '%-18s %9s | %7s %9s %9s %8s' image size calls bytes_read cpu_ms rss_kB
if [[ -n $other ]]; then
    printf ' | %7s %9s %9s %8s | %6s %6s %6s' calls bytes_read cpu_ms rss_kB calls cpu rss
fi
printf '\n'
for image in "${images[@]}"; do
    n=$runs
    [[ " ${crafted[*]} " != *" ${image%.d88} "* ]] || n=3
    mine=$(calls "$build/d88cut" "$image")
    theirs="- -"
    [[ -z $other ]] || theirs=$(calls "$other" "$image")
    pair=()
    [[ -z $other ]] || pair=(-- "$other" "../$image")
    cost=$("$build/bench/runcost" "$n" "$work/out" "$build/d88cut" "../$image" "${pair[@]}")
    read -r my_calls my_bytes <<<"$mine"
    { read -r my_cpu my_rss; read -r their_cpu their_rss || true; } <<<"$cost"
    printf '%-18s %9d | %7s %9s %9s %8s' "$image" "$(stat -c %s "$work/$image")" \
        "$my_calls" "$my_bytes" "$my_cpu" "$my_rss"
    if [[ -n $other ]]; then
        read -r their_calls their_bytes <<<"$theirs"
        printf ' | %7s %9s %9s %8s | %6s %6s %6s' "$their_calls" "$their_bytes" "$their_cpu" \
            "$their_rss" "$(ratio "$my_calls" "$their_calls")" "$(ratio "$my_cpu" "$their_cpu")" \
            "$(ratio "$my_rss" "$their_rss")"
    fi
    printf '\n'
done
