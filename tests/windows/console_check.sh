#!/usr/bin/env bash
# d88cut.exe on a console, as a person sees it: runs it under Wine on a
# pseudo-terminal in a UTF-8 locale, where Wine's console shows what the tool
# writes with WriteConsoleW as UTF-8, and checks the text that reaches the
# terminal: the Japanese messages and the reason after the open failure, /?
# and -? and --version, and that a run started from a terminal ends without
# waiting for a key. Then drops images onto it as Explorer does, in a console
# window of its own (on a virtual X display), from a stand-in named
# explorer.exe, under Wine in code pages 1252 and 932: for each drop, the
# folders made beside the images, the files' bytes, the window's text in the
# user's language and the wait for a key. A stand-in of another name shows
# that only Explorer gets all that. (The Linux build on a terminal is checked
# by the test suite, tests/console_test.cpp.)
#
#   console_check.sh D88CUT.EXE MKSAMPLE VERSION terminal|C.UTF-8|ja_JP.UTF-8
#       (the tests of the wine preset: the terminal, then the drops in one
#       locale, each with Wine prefixes of its own under D88CUT_WINE_HOME)
set -euo pipefail
# `... | expect` counts its failures in this shell, not in a subshell.
shopt -s lastpipe
cd "$(dirname "$0")/../.."
exe=$1
mksample=$2
version=$3
part=$4
# shellcheck source=tests/checks.sh
source tests/checks.sh
needs x86_64-w64-mingw32-g++ script perl Xvfb iconv
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
# The prefix that the caller's environment may name is another test's: this
# script's servers are only ever those of its own prefixes, and ending
# another's server would end the programs running under it.
unset WINEPREFIX
# wine_locale LOCALE: the prefix of LOCALE, made by wine.sh (which checks its
# code page), for the Wine commands of this script; the mark of the server
# that wine.sh keeps up for it.
wine_locale() {
    LC_ALL=$1 tests/windows/wine.sh --prefix
    export WINEPREFIX=$D88CUT_WINE_HOME/prefix-$1 LOCPATH=$D88CUT_WINE_HOME/locales WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml="
    prefix_locale=$1
    server=$(server_mark)
}
prefix_locale=
server=
# server_mark: the mark of the server running for the prefix (empty when none).
server_mark() { LC_ALL=$prefix_locale tests/windows/wine.sh --server; }
# end_server: stops the server of this script's prefix, if it has one yet.
end_server() { [ -z "${WINEPREFIX:-}" ] || "$wineserver" -k >/dev/null 2>&1 || true; }
trap 'end_server; rm -rf "$work"' EXIT
"$mksample" "$work/sample.d88"
# What the terminal shows of the tool's Shift_JIS lines, which mksample prints
# as the tool writes them.
as_text() { iconv -f CP932 -t UTF-8; }
# said LANG KEY [NAME=VALUE...]: the tool's words for KEY in LANG (en, ja), from
# its catalogue (tool/languages/), with the placeholders filled in.
said() { "$mksample" --message text "$@"; }
file_count=$("$mksample" --names | wc -l)

# on_pty CASE [ARG...]: runs d88cut.exe (or $PROGRAM) with the ARGs, if given, in
# $work/CASE on a pseudo-terminal with LC_ALL=C.UTF-8; keeps the terminal's
# text as $work/CASE.text and the exit status as $work/CASE.status. Wine's console draws the screen with escape
# sequences and may move the cursor in place of writing a space; the text is
# what a person sees, without them and without CRs.
on_pty()
{
    local name=$1 status=0 command="LC_ALL=C.UTF-8 $wine '${PROGRAM:-$exe}'"
    local argument
    for argument in "${@:2}"; do command+=" '$argument'"; done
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
        if [ -s "$work/$name.err" ]; then
            echo "  stderr:"
            sed 's/^/  | /' "$work/$name.err"
        fi
        server_went
    fi
}

# server_went: says so when the prefix's server is not the one the run
# started with, which ends every program under it with status 1 and no
# output. It may take the server 2 s to go.
server_went()
{
    local waited=0 now
    while now=$(server_mark) && [ "$now" = "$server" ] && [ $waited -lt 30 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ "$now" = "$server" ] ||
        echo "  the Wine server of the prefix went down during the run: the status is Wine's, not the program's"
}

win_exe="Z:${exe//\//\\}"
# --- the terminal --------------------------------------------------------------
if [ "$part" = terminal ]; then
wine_locale C.UTF-8
section "d88cut.exe under Wine on a pseudo-terminal, LC_ALL=C.UTF-8"
on_pty sample ../sample.d88
{
    "$mksample" --message recognised A | as_text
    "$mksample" --message cutting
    "$mksample" --message recognised B | as_text
} | expect sample 0 "recognition lines as text, in order with the cutting lines"
if grep -qF "$("$mksample" --message prompt en)" "$work/sample.text"; then
    fail sample-no-wait "a run started from a terminal asked for a key"
else
    pass sample-no-wait "a run started from a terminal ends without waiting for a key"
fi

on_pty missing no-such.d88
{
    "$mksample" --message open-failed | as_text
    said en OpenFailedReason path=no-such.d88 reason="$(said en ReasonNotFound)"
} | expect missing 1 "the open failure message as text, then the path and the reason"

# The system's reasons, in the tool's words: a name Windows does not allow
# here, and below an image that another program holds open.
on_pty invalid-name '*.d88'
{
    "$mksample" --message open-failed | as_text
    said en OpenFailedReason path='*.d88' reason="$(said en ReasonInvalidName)"
} | expect invalid-name 1 "a name with a wildcard is not valid, not too long"

for entry in "slash /?" "dash -?"; do
    read -r name switch <<<"$entry"
    on_pty "help-$name" "$switch"
    said en HelpWindows | expect "help-$name" 0 "$switch prints the usage in Windows forms and what the tool does"
done

on_pty version --version
echo "d88cut $version" | expect version 0 "--version prints d88cut $version"

# A line that names the program as it was started shows a name in any script.
mkdir -p "$work/ツール"
cp "$exe" "$work/ツール/d88cut.exe"
named_exe="Z:${work//\//\\}\\ツール\\d88cut.exe"
PROGRAM="$work/ツール/d88cut.exe" on_pty usage-named
echo "Usage: $named_exe [d88file]" | expect usage-named 1 "the usage line names a folder in Japanese as text"

# An image that another program holds open without sharing it. Last: the
# program that holds it starts the tool itself, which brings up Wine's
# services, and every later start on this terminal would wait for them.
x86_64-w64-mingw32-g++ -std=c++17 -municode -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
    -Werror -static -o "$work/hold.exe" tests/hold_file.cpp
mkdir -p "$work/in-use"
cp "$work/sample.d88" "$work/in-use/held.d88"
PROGRAM=$work/hold.exe on_pty in-use held.d88 "$win_exe" held.d88
{
    "$mksample" --message open-failed | as_text
    said en OpenFailedReason path=held.d88 reason="$(said en ReasonInUse)"
} | expect in-use 1 "an image another program holds open: in use, not a denied permission"

checks_done
exit
fi

section "dropped onto d88cut.exe as Explorer does: a console window of its own"
stand_in=$work/explorer.exe
x86_64-w64-mingw32-g++ -std=c++17 -municode -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
    -Werror -static -o "$stand_in" tests/explorer_stand_in.cpp
cp "$stand_in" "$work/launcher.exe"
windows_path() { echo "Z:${1//\//\\}"; }

# Disk B alone and the disk of no product alone, cut out of the sample (A,
# B, other, back to back; a disk's size is at 0x1C of its header).
perl -e '
    local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $image = <$in>;
    my @disks; for (my $at = 0; $at < length $image;) {
        my $size = unpack("V", substr($image, $at + 0x1C, 4));
        push @disks, substr($image, $at, $size); $at += $size;
    }
    for my $k (1, 2) { open(my $out, ">:raw", $ARGV[$k]) or die; print $out $disks[$k]; }
' "$work/sample.d88" "$work/disk-b.d88" "$work/no-product.d88"
# The sample with MUS05's first sector (track 67 R9 of disk A) renamed R99,
# so that MUS05 is not found.
perl -e '
    local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $image = <$in>;
    my $at = unpack("V", substr($image, 0x20 + 4 * 67, 4));
    $at += 16 + unpack("v", substr($image, $at + 14, 2)) while ord(substr($image, $at + 2, 1)) != 9;
    substr($image, $at + 2, 1) = chr(99);
    open(my $out, ">:raw", $ARGV[1]) or die; print $out $image;
' "$work/sample.d88" "$work/no-mus05.d88"

# The window's lines in each language, as the tool words them.
L=en
prompt() { "$mksample" --message prompt $L; }
files_cut() { said $L FilesCut count="$1" folder="$2"; }
# The cutting lines as the window shows them, in its language.
cutting_lines() { "$mksample" --message cutting $L; }
sample_lines()
{
    "$mksample" --message recognised A | as_text
    cutting_lines
    "$mksample" --message recognised B | as_text
}
# cannot_open PATH REASON_KEY
cannot_open()
{
    "$mksample" --message open-failed | as_text
    said $L OpenFailedReason path="$1" reason="$(said $L "$2")"
}
window_end()
{
    echo
    prompt
    echo
    echo "-- closed after a key, exit status $1"
}

# One virtual display and one Wine server for all the windows of a locale,
# started together and ended together: a server that outlived its display
# would keep its desktop there, and the next console window would come up
# without input or output.
start_windows()
{
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w
    start_display "$work" || stop display "Xvfb gave no display for the windows"
    "$wineserver" -p
    server=$(server_mark)
}
stop_windows()
{
    end_server
    [ -z "${WINEPREFIX:-}" ] || "$wineserver" -w 2>/dev/null || true
    stop_display
}
trap 'stop_windows; rm -rf "$work"' EXIT

# drop CASE IMAGE...: the stand-in drops the images (paths under $drops)
# onto d88cut.exe, started in $drops/start as Explorer may start it; keeps
# what the window showed and the stand-in's status.
drop()
{
    local name=$1 status=0 args=()
    shift
    for image in "$@"; do args+=("$(windows_path "$drops/$image")"); done
    # shellcheck disable=SC2086 # SHARED is one word or none
    timeout 120 "$wine" "${STAND_IN:-$stand_in}" ${SHARED:-} "$win_exe" \
        "$(windows_path "$drops/${START:-start}")" "${args[@]}" </dev/null >"$work/$name.raw" \
        2>"$work/$name.err" || status=$?
    tr -d '\r' <"$work/$name.raw" >"$work/$name.text"
    echo "$status" >"$work/$name.status"
}
# has_cut CASE FOLDER: FOLDER (under $drops) holds the thirteen files of the sample.
has_cut()
{
    if [ "$(find "$drops/$2" -type f | wc -l)" -eq "$file_count" ] && "$mksample" --check "$drops/$2" >/dev/null; then
        pass "$1-files" "$2 holds the $file_count files of the sample, byte for byte"
    else
        fail "$1-files" "$2 does not hold the $file_count files of the sample"
    fi
}
# listing_is CASE WHAT: the entries under $drops, sorted, are those on stdin.
listing_is()
{
    LC_ALL=C sort >"$work/$1.want"
    (cd "$drops" && find . -mindepth 1 -maxdepth 1 | sed 's|^\./||' | LC_ALL=C sort) >"$work/$1.got"
    if cmp -s "$work/$1.want" "$work/$1.got"; then
        pass "$1-folders" "$2"
    else
        fail "$1-folders" "$2: the folder holds [$(cd "$drops" && find . -mindepth 1 -maxdepth 1 | paste -sd ' ')]"
    fi
}

all_cut() { said $L SummaryAllCut count="$1"; }

# Images of awkward names, dropped together and beside older folders: each
# gets a folder of its own, made new, as Windows tells names apart, none is a
# device's, no file from before is written (a folder of the image's name
# from before gives way to a new one), and a file not cut is named.
awkward_entries=(x.d88 X.d77 x..d88 "x .d88" x "X (2)" "x (3)" "x (4)" CON.d88 nul.D88 aux.d88
    COM1.d88 CON_files nul_files aux_files COM1_files game.d88 game "game (2)" nomus.d88 nomus
    "nomus (2)" shelf Older "older (2)" older.d88)
drop_awkward()
{
    local f
    for f in x.d88 X.d77 x..d88 "x .d88" older.d88 CON.d88 nul.D88 aux.d88 COM1.d88 game.d88 shelf/a.d88 \
        shelf/sub/b.D77 shelf/sub/deep/c.88d; do
        mkdir -p "$(dirname "$drops/$f")"
        cp "$work/sample.d88" "$drops/$f"
    done
    echo notes >"$drops/shelf/notes.txt"
    mkdir -p "$drops/game" "$drops/nomus" "$drops/Older"
    cp "$work/sample.d88" "$drops/game/PROG"
    cp "$work/no-mus05.d88" "$drops/nomus.d88"
    echo old >"$drops/nomus/MUS05"

    drop "$L-same-stem" x.d88 X.d77 x..d88 "x .d88"
    { echo "$w\\x.d88"; sample_lines; files_cut "$file_count" "$w\\x"; echo
      echo "$w\\X.d77"; sample_lines; files_cut "$file_count" "$w\\X (2)"; echo
      echo "$w\\x..d88"; sample_lines; files_cut "$file_count" "$w\\x (3)"; echo
      echo "$w\\x .d88"; sample_lines; files_cut "$file_count" "$w\\x (4)"; echo
      all_cut 4; window_end 0; } |
        expect "$L-same-stem" 0 "x.d88, X.d77, x..d88 and x .d88 together: a folder of its own each"
    for f in x "X (2)" "x (3)" "x (4)"; do has_cut "$L-same-stem" "$f"; done

    drop "$L-older-case" older.d88
    { echo "$w\\older.d88"; sample_lines; files_cut "$file_count" "$w\\older (2)"; window_end 0; } |
        expect "$L-older-case" 0 "older.d88 beside a folder Older from before: a new folder older (2)"
    has_cut "$L-older-case" "older (2)"
    if [ -z "$(find "$drops/Older" -mindepth 1)" ]; then
        pass "$L-older-case-kept" "the folder Older from before is left empty as it was"
    else
        fail "$L-older-case-kept" "the folder Older from before was written into"
    fi

    drop "$L-devices" CON.d88 nul.D88 aux.d88 COM1.d88
    { echo "$w\\CON.d88"; sample_lines; files_cut "$file_count" "$w\\CON_files"; echo
      echo "$w\\nul.D88"; sample_lines; files_cut "$file_count" "$w\\nul_files"; echo
      echo "$w\\aux.d88"; sample_lines; files_cut "$file_count" "$w\\aux_files"; echo
      echo "$w\\COM1.d88"; sample_lines; files_cut "$file_count" "$w\\COM1_files"; echo
      all_cut 4; window_end 0; } |
        expect "$L-devices" 0 "images named as devices are read as files, into folders of no device's name"
    for f in CON_files nul_files aux_files COM1_files; do has_cut "$L-devices" "$f"; done

    drop "$L-inner-image" game.d88 game/PROG
    { echo "$w\\game.d88"; sample_lines; files_cut "$file_count" "$w\\game (2)"; echo
      echo "$w\\game\\PROG"; sample_lines; files_cut "$file_count" "$w\\game\\PROG_files"; echo
      all_cut 2; window_end 0; } |
        expect "$L-inner-image" 0 "game.d88 with game\\PROG, an image itself: a new folder game (2), PROG never written over"
    if cmp -s "$work/sample.d88" "$drops/game/PROG"; then
        pass "$L-inner-image-kept" "game\\PROG, a dropped image, keeps its bytes"
    else
        fail "$L-inner-image-kept" "game\\PROG, a dropped image, was written over"
    fi
    has_cut "$L-inner-image" game/PROG_files
    has_cut "$L-inner-image" "game (2)"

    drop "$L-older" nomus.d88
    { echo "$w\\nomus.d88"; "$mksample" --message recognised A | as_text
      cutting_lines | grep -v MUS05
      "$mksample" --message recognised B | as_text
      files_cut 12 "$w\\nomus (2)"
      said $L FileNotFound file=MUS05; window_end 0; } |
        expect "$L-older" 0 "MUS05 without its first sector, beside a folder nomus from before: a new folder, MUS05 named"
    if [ "$(cat "$drops/nomus/MUS05")" = old ] && [ "$(find "$drops/nomus" -type f | wc -l)" -eq 1 ] &&
        [ "$(find "$drops/nomus (2)" -type f | wc -l)" -eq $((file_count - 1)) ]; then
        pass "$L-older-files" "the twelve cut into nomus (2), the older MUS05 in nomus left as it was"
    else
        fail "$L-older-files" "nomus (2) does not hold the twelve, or nomus changed"
    fi

    drop "$L-shelf" shelf
    { echo "$w\\shelf\\a.d88"; sample_lines; files_cut "$file_count" "$w\\shelf\\a"; echo
      echo "$w\\shelf\\sub\\b.D77"; sample_lines; files_cut "$file_count" "$w\\shelf\\sub\\b"; echo
      echo "$w\\shelf\\sub\\deep\\c.88d"; sample_lines
      files_cut "$file_count" "$w\\shelf\\sub\\deep\\c"; echo
      all_cut 3; window_end 0; } |
        expect "$L-shelf" 0 "a dropped folder: every image in it and below, each cut beside itself"
    for f in shelf/a shelf/sub/b shelf/sub/deep/c; do has_cut "$L-shelf" "$f"; done
}

table=$work/drops.md
locale=$part code_page=1252
[[ $locale != ja* ]] || code_page=932
L=en
[[ $locale != ja* ]] || L=ja
section "drops under Wine in $locale (code page $code_page)"
wine_locale "$locale"
export LC_ALL=$locale
# What the stand-in waits for: the tool's last line, from its catalogue.
D88CUT_PROMPT=$(prompt)
export D88CUT_PROMPT
start_windows
drops=$work/drops-$L
mkdir -p "$drops/start" "$drops/disks.d88"
cp "$work/sample.d88" "$drops/ゲーム.d88"
cp "$work/sample.d88" "$drops/café.d88"
cp "$work/sample.d88" "$drops/GAME"
cp "$work/sample.d88" "$drops/one.d88"
cp "$work/sample.d88" "$drops/two.d88"
cp "$work/sample.d88" "$drops/blocked.d88"
echo "not a disk image" >"$drops/blocked"
cp "$work/disk-b.d88" "$drops/disk-b.d88"
cp "$work/no-product.d88" "$drops/other.d88"
printf 'These are only notes, not a disk image.\n' >"$drops/notes.txt"
w=$(windows_path "$drops")

# Here the stand-in first presses the keys that must not close the window.
D88CUT_IDLE_KEYS=1 drop "$L-japanese-name" ゲーム.d88
{ echo "$w\\ゲーム.d88"; sample_lines; files_cut "$file_count" "$w\\ゲーム"; window_end 0; } |
    expect "$L-japanese-name" 0 "ゲーム.d88 is cut into ゲーム beside it; the window says so and waits for Enter, not for Alt+Tab, Shift, Ctrl, Win or the IME keys"
has_cut "$L-japanese-name" ゲーム

drop "$L-accent" café.d88
{ echo "$w\\café.d88"; sample_lines; files_cut "$file_count" "$w\\café"; window_end 0; } |
    expect "$L-accent" 0 "café.d88 is cut into café"
has_cut "$L-accent" café

drop "$L-no-extension" GAME
{ echo "$w\\GAME"; sample_lines; files_cut "$file_count" "$w\\GAME_files"; window_end 0; } |
    expect "$L-no-extension" 0 "an image without an extension, GAME, is cut into GAME_files, never into itself"
has_cut "$L-no-extension" GAME_files

drop "$L-two" one.d88 two.d88
{ echo "$w\\one.d88"; sample_lines; files_cut "$file_count" "$w\\one"; echo
  echo "$w\\two.d88"; sample_lines; files_cut "$file_count" "$w\\two"; echo
  all_cut 2; window_end 0; } |
    expect "$L-two" 0 "two images at once, each into its own folder, one after the other"
has_cut "$L-two" one
has_cut "$L-two" two

drop "$L-missing" missing.d88
{ echo "$w\\missing.d88"
  cannot_open "$w\\missing.d88" ReasonNotFound
  window_end 1; } | expect "$L-missing" 0 "a missing file: the message, the path and the reason"

drop "$L-folder" disks.d88
{ echo "$w\\disks.d88"
  said $L FolderHasNoImage folder="$w\\disks.d88"
  window_end 0; } | expect "$L-folder" 0 "a folder without an image in it: said so, nothing made"

drop "$L-junk" notes.txt
{ echo "$w\\notes.txt"
  said $L NotD88 image="$w\\notes.txt"
  window_end 0; } | expect "$L-junk" 0 "a text file: no D88 image, nothing cut"

drop "$L-other" other.d88
{ echo "$w\\other.d88"
  said $L NoSetDisk image="$w\\other.d88" count=1
  window_end 0; } | expect "$L-other" 0 "a D88 disk of no product: nothing cut"

drop "$L-disk-b" disk-b.d88
{ echo "$w\\disk-b.d88"; "$mksample" --message recognised B | as_text
  said $L NoDiskA image="$w\\disk-b.d88"
  window_end 0; } | expect "$L-disk-b" 0 "disk B alone: recognised, no disk A, nothing cut"

drop "$L-blocked" blocked.d88
{ echo "$w\\blocked.d88"; sample_lines; files_cut "$file_count" "$w\\blocked (2)"; window_end 0; } |
    expect "$L-blocked" 0 "a file where the folder would go: a new folder blocked (2)"
has_cut "$L-blocked" "blocked (2)"
if [ "$(cat "$drops/blocked")" = "not a disk image" ]; then
    pass "$L-blocked-kept" "the file blocked is left as it was"
else
    fail "$L-blocked-kept" "the file blocked was written"
fi

drop "$L-no-image"
{ said $L DropHint; window_end 1; } | expect "$L-no-image" 0 "a double click without an image: how to use the tool"

drop_awkward
# Only the folders of the cut images were made; nothing went where the
# tool was started, and nothing beside the images that cut nothing.
printf '%s\n' GAME GAME_files blocked "blocked (2)" blocked.d88 café café.d88 disk-b.d88 disks.d88 \
    one one.d88 other.d88 notes.txt start two two.d88 ゲーム ゲーム.d88 "${awkward_entries[@]}" |
    listing_is "$L-drops" "folders made only for the images cut, none where the tool started"
if [ -z "$(find "$drops/start" "$drops/disks.d88" -mindepth 1)" ]; then
    pass "$L-start-folder" "nothing written into the folder the tool was started in"
else
    fail "$L-start-folder" "files were written into the start folder or the dropped folder"
fi

# A file manager of another name starts the tool as Explorer does: the
# same window. A shell shares its console with the tool, which is then
# as on a command line: one argument, cut into the folder it starts in,
# and no wait.
cp "$work/sample.d88" "$drops/three.d88"
STAND_IN=$work/launcher.exe drop "$L-other-manager" three.d88
{ echo "$w\\three.d88"; sample_lines; files_cut "$file_count" "$w\\three"; window_end 0; } |
    expect "$L-other-manager" 0 "dropped from a file manager not named explorer.exe: the same window"
has_cut "$L-other-manager" three
mkdir -p "$drops/shell-start"
STAND_IN="$work/launcher.exe" SHARED=--shared START=shell-start drop "$L-shell" one.d88
mv "$work/$L-shell.text" "$work/$L-shell.window"
echo "-- the tool ended without asking for a key, exit status 0" >"$work/$L-shell.want"
if [ "$(cat "$work/$L-shell.status")" = 3 ] && cmp -s "$work/$L-shell.want" "$work/$L-shell.window"; then
    pass "$L-shell" "in a console shared with its parent, as from a shell: no window of its own, no wait"
else
    fail "$L-shell" "in a shared console the tool waited or failed: $(cat "$work/$L-shell.window")"
fi
has_cut "$L-shell" shell-start

# The table of what the drops gave, for the record.
{
    echo "### $locale, code page $code_page"
    echo
    echo "| drop | folder made | files | the window's last line before the prompt |"
    echo "|---|---|---|---|"
    for c in japanese-name:ゲーム.d88:ゲーム accent:café.d88:café no-extension:GAME:GAME_files \
        two:one.d88+two.d88:one+two missing:missing.d88:- folder:disks.d88:- junk:notes.txt:- \
        other:other.d88:- disk-b:disk-b.d88:- "blocked:blocked.d88:blocked (2)" no-image:-:-; do
        IFS=: read -r name images folders <<<"$c"
        count=0
        IFS=+ read -ra made <<<"$folders"
        for f in "${made[@]}"; do
            [ "$f" = - ] || count=$((count + $(find "$drops/$f" -type f | wc -l)))
        done
        last=$(sed '/^-- /,$d' "$work/$L-$name.text" | sed '/^$/d' | tail -n 2 | head -n 1)
        echo "| $images | $folders | $count | $last |"
    done
    echo
} >>"$table"
stop_windows
unset LC_ALL
section "the drops, as the windows showed them"
cat "$table"

checks_done
