#!/usr/bin/env bash
# The calls d88cut.exe makes on the image file, under Wine and strace, on a
# disk lettered B followed by a disk lettered A: few reads and seeks, and no
# part of the image read twice. Counted by bench/image_calls.awk, as
# bench/measure.sh counts the native tool's.
#
#   image_calls.sh D88CUT.EXE MKIMAGE64 MKSAMPLE TRACE
#       (a test of the wine preset; TRACE is the strace log, kept to be read
#       by hand when the figures look wrong)
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=$1
mkimage64=$2
mksample=$3
trace=$4
# shellcheck source=tests/checks.sh
source tests/checks.sh
# At most this many read, seek and vector-read calls on the image file, and at
# most the image's own size in bytes read, for the whole run on the B+A image.
max_image_calls=8
needs strace
wine=$PWD/tests/windows/wine.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section "calls on the image file: d88cut.exe under Wine and strace"
# A disk lettered B with tracks 0 to 79, then a disk lettered A with tracks 0 to 79.
count_image=$work/ba.d88
"$mkimage64" --ba "$count_image"
image_size=$(stat -c %s "$count_image")
rm -f "$trace"
mkdir "$work/traced"
# The server up before the trace: one started inside it would be traced too,
# and strace would wait for it to end.
LC_ALL=C.UTF-8 "$wine" --prefix
status=0
(cd "$work/traced" &&
    LC_ALL=C.UTF-8 strace -f -y -qq -s 0 -e trace=read,pread64,readv,preadv,preadv2,lseek \
        -e signal=none -o "$trace" timeout 120 "$wine" "$exe" "$count_image") \
    </dev/null >"$work/traced.out" 2>"$work/traced.err" || status=$?
cut_count=$(find "$work/traced" -type f | wc -l)
if [ "$status" != 0 ] || [ "$cut_count" != "$("$mksample" --names | wc -l)" ] ||
    [ ! -s "$trace" ]; then
    fail image-calls "nothing to count: the traced run ended with status $status and cut $cut_count files; log $trace"
else
    read -r calls bytes per_call < <(awk -v path="$count_image" -f bench/image_calls.awk "$trace")
    echo "image: B+A, $image_size bytes"
    echo "calls on it: $calls (${per_call:-none}), bytes read: $bytes; log in $trace"
    if [ "$calls" = 0 ]; then
        # The run read the image, so the log must show it: strace -y names the files.
        fail image-calls "no call on $count_image in the log: it does not name the files"
    elif [ "$calls" -le "$max_image_calls" ]; then
        pass image-calls "$calls read and seek calls on the B+A image, at most $max_image_calls"
    else
        fail image-calls "$calls read and seek calls on the B+A image, more than $max_image_calls"
    fi
    if [ "$bytes" -le "$image_size" ]; then
        pass image-bytes "$bytes bytes read, at most the image's $image_size"
    else
        fail image-bytes "$bytes bytes read, more than the image's $image_size: parts of it are read again"
    fi
fi

checks_done
