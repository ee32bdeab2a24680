#!/usr/bin/env bash
# d88cut.exe on a console, as a person sees it: runs it under Wine on a
# pseudo-terminal in a UTF-8 locale, where Wine's console shows what the tool
# writes with WriteConsoleW as UTF-8, and checks the text that reaches the
# terminal: the Japanese messages, /? and --version, and that a run started
# from a terminal ends without waiting for a key. (The Linux build on a
# terminal is checked by the test suite, tests/console_test.cpp.)
#
#   bash .ci/console.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

win_build=build-windows
ref_build=build-console-ref
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

need=()
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x "$wine" ] || need+=(wine64)
command -v mandoc >/dev/null || need+=(mandoc)
command -v script >/dev/null || need+=(bsdutils)
command -v perl >/dev/null || need+=(perl)
if ((${#need[@]})); then
    section "installing ${need[*]}"
    apt_install "${need[@]}"
fi

section "builds: the Windows preset, and mksample for the sample image"
cmake --workflow --preset windows >/dev/null
cmake -S . -B "$ref_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88CUT_BUILD_TESTS=OFF \
    -DD88CUT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$ref_build" -j6 --target mksample >/dev/null
exe=$(realpath "$win_build/d88cut.exe")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win_build/CMakeCache.txt")

work=$(mktemp -d)
export WINEPREFIX="$work/wineprefix"
export TMPDIR="$work"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup()
{
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

section "creating the Wine prefix"
if ! timeout 120 "$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    echo "wineboot failed" >&2
    exit 1
fi
"$ref_build/tests/mksample" "$work/sample.d88"

failures=0
pass() { echo "PASS  $1: $2"; }
fail()
{
    echo "FAIL  $1: $2"
    failures=$((failures + 1))
}

# on_pty CASE ARG: runs d88cut.exe ARG in $work/CASE on a pseudo-terminal with
# LC_ALL=C.UTF-8; keeps the terminal's text as $work/CASE.text and the exit
# status as $work/CASE.status. Wine's console draws the screen with escape
# sequences and may move the cursor in place of writing a space; the text is
# what a person sees, without them and without CRs.
on_pty()
{
    local name=$1 arg=$2 status=0
    mkdir -p "$work/$name"
    (cd "$work/$name" && timeout 120 script -q -e -c "LC_ALL=C.UTF-8 $wine $exe '$arg'" /dev/null) \
        </dev/null >"$work/$name.raw" || status=$?
    echo "$status" >"$work/$name.status"
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' \
        "$work/$name.raw" >"$work/$name.text"
}

# expect CASE STATUS DESCRIPTION: the text on stdin is what the terminal must show.
expect()
{
    local name=$1 status=$2 what=$3
    if cmp -s - "$work/$name.text" && [ "$(cat "$work/$name.status")" = "$status" ]; then
        pass "$name" "$what"
    else
        fail "$name" "$what: the terminal shows something else, or the status is not $status"
        echo "  terminal (status $(cat "$work/$name.status")):"
        sed 's/^/  | /' "$work/$name.text"
    fi
}

section "d88cut.exe under Wine on a pseudo-terminal, LC_ALL=C.UTF-8"
on_pty sample ../sample.d88
{
    echo "Disk A を認識しました."
    for f in PROG MUS00 MUS01 MUS02 MUS03 MUS04 MUS05 MUS06 MUS07 MUS08 MUS09 MUS10 MUS11; do
        echo "cutting ... $f"
    done
    echo "Disk B を認識しました."
} | expect sample 0 "recognition lines as text, in order with the cutting lines"
if grep -q 'Press any key' "$work/sample.text"; then
    fail sample-no-wait "a run started from a terminal asked for a key"
else
    pass sample-no-wait "a run started from a terminal ends without waiting for a key"
fi

on_pty missing no-such.d88
echo "ファイルをオープンできません." | expect missing 1 "the open failure message as text"

win_exe="Z:${exe//\//\\}"
on_pty help '/?'
cat <<EOF | expect help 0 "/? prints the usage and what the tool does"
Usage: $win_exe IMAGE
       $win_exe --help | --version

Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries
the product's signature with the disk's letter, and from the disk lettered A
cuts the program file PROG and the music files MUS00 to MUS11 into the current
directory, replacing files of the same names. Any other single argument is the
image's path: give an image named --help as ./--help.
EOF

on_pty version --version
echo "d88cut $version" | expect version 0 "--version prints d88cut $version"

if [ "$failures" -ne 0 ]; then
    echo "console: $failures check(s) failed"
    exit 1
fi
echo "console: all checks passed"
