#!/usr/bin/env bash
# d88cut.exe on a console, as a person sees it: runs it under Wine on a
# pseudo-terminal in a UTF-8 locale, where Wine's console shows what the tool
# writes with WriteConsoleW as UTF-8, and checks the text that reaches the
# terminal: the Japanese messages, /? and --version, and that a run started
# from a terminal ends without waiting for a key. Then starts it as Explorer
# does, in a console window of its own (on a virtual X display), from a
# stand-in named explorer.exe and from one of another name: only the first
# run names its folder and waits for a key. (The Linux build on a terminal is
# checked by the test suite, tests/console_test.cpp.)
#
#   bash .ci/console.sh        (from the project root)
set -euo pipefail
# `... | expect` counts its failures in this shell, not in a subshell.
shopt -s lastpipe
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

win_build=build-windows

want_command x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
want_wine
want_command mandoc mandoc
want_command script bsdutils
want_command perl perl
want_command xvfb-run xvfb xauth
install_wanted

section "builds: the windows preset, and mksample (default preset) for the sample image"
build_once windows
build_once default
mksample=build/tests/mksample
exe=$(realpath "$win_build/d88cut.exe")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win_build/CMakeCache.txt")

work=$(mktemp -d)
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
wine_start "$work"

section "creating the Wine prefix"
wine_prefix C.UTF-8
"$mksample" "$work/sample.d88"
# What the terminal shows of the tool's Shift_JIS lines, which mksample prints
# as the tool writes them.
as_text() { iconv -f CP932 -t UTF-8; }
file_count=$("$mksample" --names | wc -l)

# on_pty CASE [ARG]: runs d88cut.exe (or $PROGRAM) with ARG, if given, in
# $work/CASE on a pseudo-terminal with LC_ALL=C.UTF-8; keeps the terminal's
# text as $work/CASE.text and the exit status as $work/CASE.status. Wine's console draws the screen with escape
# sequences and may move the cursor in place of writing a space; the text is
# what a person sees, without them and without CRs.
on_pty()
{
    local name=$1 status=0 command="LC_ALL=C.UTF-8 $wine '${PROGRAM:-$exe}'"
    [ $# -lt 2 ] || command+=" '$2'"
    mkdir -p "$work/$name"
    (cd "$work/$name" && timeout 120 script -q -e -c "$command" /dev/null) \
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
    "$mksample" --message recognised A | as_text
    "$mksample" --message cutting
    "$mksample" --message recognised B | as_text
} | expect sample 0 "recognition lines as text, in order with the cutting lines"
if grep -q 'Press any key' "$work/sample.text"; then
    fail sample-no-wait "a run started from a terminal asked for a key"
else
    pass sample-no-wait "a run started from a terminal ends without waiting for a key"
fi

on_pty missing no-such.d88
"$mksample" --message open-failed | as_text | expect missing 1 "the open failure message as text"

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

# A line that names the program as it was started shows a name in any script.
mkdir -p "$work/ツール"
cp "$exe" "$work/ツール/d88cut.exe"
named_exe="Z:${work//\//\\}\\ツール\\d88cut.exe"
PROGRAM="$work/ツール/d88cut.exe" on_pty usage-named
echo "Usage: $named_exe [d88file]" | expect usage-named 1 "the usage line names a folder in Japanese as text"

section "started as Explorer starts it: a console window of its own"
stand_in=$work/explorer.exe
x86_64-w64-mingw32-g++ -std=c++17 -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
    -static -o "$stand_in" tests/explorer_stand_in.cpp
cp "$stand_in" "$work/launcher.exe"
windows_path() { echo "Z:${1//\//\\}"; }
# from STAND_IN CASE: the stand-in starts d88cut.exe on the sample image with
# $work/CASE as its folder; keeps what it saw and its exit status.
from()
{
    local name=$2 status=0
    mkdir -p "$work/$name"
    timeout 120 xvfb-run -a "$wine" "$1" "$win_exe" "$(windows_path "$work/sample.d88")" \
        "$(windows_path "$work/$name")" "$("$mksample" --names | tail -n 1)" </dev/null >"$work/$name.raw" 2>"$work/$name.err" || status=$?
    tr -d '\r' <"$work/$name.raw" >"$work/$name.text"
    echo "$status" >"$work/$name.status"
}
from "$stand_in" explorer
{
    "$mksample" --message recognised A | as_text
    "$mksample" --message cutting
    "$mksample" --message recognised B | as_text
    echo
    echo "Output folder: $(windows_path "$work/explorer")"
    echo "Press any key to close this window."
    echo
    echo "-- closed after a key, exit status 0"
} | expect explorer 0 "from explorer.exe: the window names the folder, waits, closes after a key"
from "$work/launcher.exe" other-parent
echo "-- the tool ended without asking for a key" |
    expect other-parent 3 "from launcher.exe: the window closes at the end, without a wait"
for name in explorer other-parent; do
    if [ "$(find "$work/$name" -type f | wc -l)" -eq "$file_count" ] && "$mksample" --check "$work/$name" >/dev/null; then
        pass "$name-files" "the $file_count files cut into the folder it was started in"
    else
        fail "$name-files" "the folder does not hold the $file_count files of the sample"
    fi
done

checks_done
