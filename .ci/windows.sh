#!/usr/bin/env bash
# Cross-builds d88cut for Windows with MinGW-w64 and runs it under Wine beside
# the Linux build on the same cases. The console streams must be the Linux
# bytes with every LF turned into CR LF, the exit status the same, and the
# thirteen cut files byte-identical.
#
#   bash .ci/windows.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

win_build=build-windows
ref_build=build-windows-ref
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# --- tools -------------------------------------------------------------------
if ! command -v x86_64-w64-mingw32-g++ >/dev/null || [ ! -x "$wine" ]; then
    section "installing g++-mingw-w64-x86-64 and wine64"
    apt_install g++-mingw-w64-x86-64 wine64
fi

# --- builds --------------------------------------------------------------------
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88CUT_WERROR=ON
        -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=OFF)
echo "== Windows build in $win_build"
cmake --no-warn-unused-cli -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${common[@]}"
cmake --build "$win_build" -j8 --target d88cut
echo "== Linux reference build in $ref_build"
cmake -S . -B "$ref_build" "${common[@]}"
cmake --build "$ref_build" -j8 --target d88cut mksample

win_exe=$(realpath "$win_build/d88cut.exe")
ref_exe=$(realpath "$ref_build/d88cut")
mksample=$(realpath "$ref_build/tests/mksample")

work=$(mktemp -d)
export WINEPREFIX="$work/wineprefix"
# Wine puts its server socket under TMPDIR; keep it in $work so it goes too.
export TMPDIR="$work"
export WINEDEBUG=-all
# No Mono or Gecko: the tool needs neither, and their setup would only cost time.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup()
{
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The first start creates the prefix and reports that on stderr; do it here so
# that the runs below see only the tool's own output.
echo "== creating the Wine prefix"
started=$SECONDS
if ! timeout 120 "$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    echo "wineboot failed" >&2
    exit 1
fi
echo "Wine prefix ready in $((SECONDS - started)) s"

"$mksample" "$work/sample.d88"

# Wine hands the program its Windows path as argv[0]: drive Z: is the Unix root.
win_argv0="Z:${win_exe//\//\\}"

# run SIDE CASE ARGS...: runs one build in $work/SIDE/CASE, keeping its
# stdout, stderr and exit status beside the directory it ran in.
run()
{
    local side=$1 name=$2
    shift 2
    local dir="$work/$side/$name"
    mkdir -p "$dir/cwd"
    local status=0
    if [ "$side" = windows ]; then
        (cd "$dir/cwd" && timeout 120 "$wine" "$win_exe" "$@") \
            </dev/null >"$dir/stdout" 2>"$dir/stderr" || status=$?
    else
        # The Linux run gets the name Wine passes, so usage lines compare too.
        (cd "$dir/cwd" && exec -a "$win_argv0" "$ref_exe" "$@") \
            </dev/null >"$dir/stdout" 2>"$dir/stderr" || status=$?
    fi
    echo "$status" >"$dir/status"
}

failures=0
fail()
{
    echo "FAIL  $1: $2"
    failures=$((failures + 1))
}

# expect CASE STREAM: the Windows stream must also be exactly the bytes on
# stdin, so a fault shared by both builds does not pass unseen.
expect()
{
    cat >"$work/windows/$1/$2.expected"
}

# check CASE DESCRIPTION FILES...: compares the two runs of CASE; FILES are
# the names each run must have cut, identical on both sides.
check()
{
    local name=$1 what=$2
    shift 2
    local lin="$work/linux/$name" win="$work/windows/$name" ok=1
    for stream in stdout stderr; do
        LC_ALL=C sed 's/$/\r/' "$lin/$stream" >"$lin/$stream.crlf"
        if ! cmp -s "$lin/$stream.crlf" "$win/$stream"; then
            fail "$name" "$stream differs from the Linux one with CR LF line ends"
            echo "  linux (CR LF):"; od -An -c "$lin/$stream.crlf" | sed 's/^/  /'
            echo "  windows:";       od -An -c "$win/$stream" | sed 's/^/  /'
            ok=0
        fi
        if [ -f "$win/$stream.expected" ] && ! cmp -s "$win/$stream.expected" "$win/$stream"; then
            fail "$name" "Windows $stream is not the expected bytes"
            ok=0
        fi
    done
    if ! cmp -s "$lin/status" "$win/status"; then
        fail "$name" "exit status $(cat "$win/status"), Linux $(cat "$lin/status")"
        ok=0
    fi
    local lin_files win_files
    lin_files=$(cd "$lin/cwd" && LC_ALL=C ls -A)
    win_files=$(cd "$win/cwd" && LC_ALL=C ls -A)
    if [ "$lin_files" != "$win_files" ] ||
       [ "$lin_files" != "$(printf '%s\n' "$@" | LC_ALL=C sort)" ]; then
        fail "$name" "files cut: Linux [${lin_files//$'\n'/ }], Windows [${win_files//$'\n'/ }]"
        ok=0
    fi
    for file in "$@"; do
        if [ -f "$lin/cwd/$file" ] && ! cmp -s "$lin/cwd/$file" "$win/cwd/$file"; then
            fail "$name" "$file differs"
            ok=0
        fi
    done
    if [ "$ok" = 1 ]; then
        echo "PASS  $name: $what"
    fi
}

echo "== cases"
for side in linux windows; do
    run "$side" no-argument
    run "$side" two-arguments a.d88 b.d88
    run "$side" missing-path no-such.d88
    run "$side" sample ../../../sample.d88
done

sjis_open_failed='\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1'
sjis_recognised='\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD'
cut_files=(PROG MUS00 MUS01 MUS02 MUS03 MUS04 MUS05 MUS06 MUS07 MUS08 MUS09 MUS10 MUS11)

printf 'Usage: %s [d88file]\r\n' "$win_argv0" | expect no-argument stderr
check no-argument "usage line, status 1"
check two-arguments "usage line, status 1"
printf '%b.\r\n' "$sjis_open_failed" | expect missing-path stderr
check missing-path "Shift_JIS open failure message, status 1"
printf "Disk %s %b.\r\n" A "$sjis_recognised" B "$sjis_recognised" | expect sample stderr
printf 'cutting ... %s\r\n' "${cut_files[@]}" | expect sample stdout
check sample "2 recognition lines, 13 cutting lines, 13 identical files" "${cut_files[@]}"
if "$mksample" --check "$work/windows/sample/cwd" >"$work/mksample-check.log"; then
    echo "PASS  sample-files: the Windows files hold the sample image's sectors"
else
    cat "$work/mksample-check.log"
    fail sample-files "the Windows files do not match the sectors of the sample image"
fi

if [ "$failures" -ne 0 ]; then
    echo "windows: $failures mismatch(es)"
    exit 1
fi
echo "windows: all cases match the Linux build"
