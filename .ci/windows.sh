#!/usr/bin/env bash
# The Windows download, checked as a user gets it: builds the zip with the
# windows preset, unpacks it with unzip and checks what it holds (the member
# list and its SHA-256 file, README.txt's and LICENSE.txt's CR LF lines, a
# static and stripped .exe with its version resource and icon, the manual
# page). Then runs the unpacked d88cut.exe under Wine
# beside the Linux build on the same cases: the console streams must be the
# Linux bytes with every LF turned into CR LF, the exit status the same, and
# the cut files byte-identical. Last, counts the calls the .exe makes on the
# image file under Wine.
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
mingw=x86_64-w64-mingw32

# At most this many read, seek and vector-read calls on the image file, and at
# most the image's own size in bytes read, for the whole run on the B+A image.
max_image_calls=36

# --- tools -------------------------------------------------------------------
need=()
command -v "$mingw-g++" >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x "$wine" ] || need+=(wine64)
command -v mandoc >/dev/null || need+=(mandoc)
command -v unzip >/dev/null || need+=(unzip)
command -v wrestool >/dev/null || need+=(icoutils)
command -v strace >/dev/null || need+=(strace)
if ((${#need[@]})); then
    section "installing ${need[*]}"
    apt_install "${need[@]}"
fi

# --- builds --------------------------------------------------------------------
section "Windows zip: cmake --workflow --preset windows"
cmake --workflow --preset windows
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$win_build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
description=$(cache_value CMAKE_PROJECT_DESCRIPTION)
package=d88cut-$version-win64
zip=$(realpath "$win_build/$package.zip")

section "Linux reference build in $ref_build"
cmake -S . -B "$ref_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88CUT_WERROR=ON \
    -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=ON
cmake --build "$ref_build" -j8 --target d88cut mksample mkimage64
ref_exe=$(realpath "$ref_build/d88cut")
mksample=$(realpath "$ref_build/tests/mksample")
mkimage64=$(realpath "$ref_build/bench/mkimage64")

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

failures=0
pass() { echo "PASS  $1: $2"; }
fail()
{
    echo "FAIL  $1: $2"
    failures=$((failures + 1))
}

# --- the zip -------------------------------------------------------------------
section "the zip: $zip ($(stat -c %s "$zip") bytes)"
unpacked=$work/unpacked
mkdir "$unpacked"
(cd "$unpacked" && unzip -q "$zip")
members="$package/LICENSE.txt
$package/README.txt
$package/d88cut.exe
$package/d88cut.html"
if [ "$(unzip -Z1 "$zip" | LC_ALL=C sort)" = "$members" ] &&
   [ "$(cd "$unpacked" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)" = "$package
$members" ]; then
    pass zip-members "one folder $package/ with d88cut.exe, README.txt, LICENSE.txt and d88cut.html, nothing else"
else
    # The checks below look at the unpacked files; without them they cannot.
    fail zip-members "the zip holds [$(unzip -Z1 "$zip" | tr '\n' ' ')]"
    echo "windows: stopped, the other checks need the zip's four files"
    exit 1
fi
dir=$unpacked/$package

# What a user checks the download against, in the form sha256sum -c reads.
if [ "$(cat "$zip.sha256")" = "$(cd "$(dirname "$zip")" && sha256sum "$package.zip")" ] &&
   (cd "$(dirname "$zip")" && sha256sum --quiet -c "$package.zip.sha256"); then
    pass zip-checksum "$package.zip.sha256 beside the zip matches it"
else
    fail zip-checksum "$package.zip.sha256 is missing or does not match the zip"
fi

# The licence, with the CR LF line ends Notepad wants.
if LC_ALL=C sed 's/$/\r/' LICENSE | cmp -s - "$dir/LICENSE.txt"; then
    pass license "LICENSE.txt is LICENSE with CR LF line ends"
else
    fail license "LICENSE.txt is not LICENSE with CR LF line ends"
fi

readme=$dir/README.txt
lines=$(wc -l <"$readme")
crlf_lines=$(LC_ALL=C grep -c $'\r$' "$readme" || true)
inner_cr=$(LC_ALL=C grep -c $'\r.' "$readme" || true)
if [ "$lines" -gt 0 ] && [ "$crlf_lines" = "$lines" ] && [ "$inner_cr" = 0 ] &&
   [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ]; then
    pass readme-crlf "all $lines lines of README.txt end in CR LF"
else
    fail readme-crlf "README.txt has $lines lines, $crlf_lines ending in CR LF, $inner_cr with a CR inside"
fi
# The title carries the version, every placeholder was filled in, and the
# parts a new user needs are there.
if [ "$(head -n 1 "$readme")" = "d88cut $version for 64-bit Windows"$'\r' ] &&
   ! grep -qE '@[A-Za-z_]+@' "$readme" && grep -q 'Press any key to close this window\.' "$readme" &&
   grep -q '"Run anyway"' "$readme" && grep -q 'Unblock' "$readme" && grep -q 'MIT' "$readme"; then
    pass readme-text "README.txt names version $version, Explorer's window, SmartScreen and the licence"
else
    fail readme-text "README.txt lacks its title with version $version, a part for new users, or has a @placeholder@"
fi

exe=$dir/d88cut.exe
# Only the system's own DLLs: any other would have to be shipped beside it.
dlls=$("$mingw-objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort | paste -sd ' ')
if [ "$dlls" = "KERNEL32.dll msvcrt.dll" ]; then
    pass exe-static "d88cut.exe ($(stat -c %s "$exe") bytes) imports only $dlls"
else
    fail exe-static "d88cut.exe imports $dlls"
fi
sections=$("$mingw-objdump" -h "$exe")
symbols=$("$mingw-objdump" -t "$exe")
if ! grep -q '\.debug' <<<"$sections" && grep -qx 'no symbols' <<<"$symbols"; then
    pass exe-stripped "d88cut.exe has no symbols and no debug sections"
else
    fail exe-stripped "d88cut.exe still has symbols or debug sections"
fi

# What Explorer's Properties and (Get-Item d88cut.exe).VersionInfo show.
cat >"$work/version.expected" <<EOF
FileVersion(fixed)=$version.0
ProductVersion(fixed)=$version.0
StringFileInfo/040904B0/CompanyName=d88cut developers
StringFileInfo/040904B0/FileDescription=$description
StringFileInfo/040904B0/FileVersion=$version
StringFileInfo/040904B0/InternalName=d88cut
StringFileInfo/040904B0/LegalCopyright=$(grep '^Copyright (c) ' LICENSE), MIT License
StringFileInfo/040904B0/OriginalFilename=d88cut.exe
StringFileInfo/040904B0/ProductName=d88cut
StringFileInfo/040904B0/ProductVersion=$version
VarFileInfo/Translation=0409 04B0
EOF
if wrestool -x --raw -t 16 "$exe" | perl .ci/pe-version.pl >"$work/version.got" &&
   cmp -s "$work/version.expected" "$work/version.got"; then
    pass exe-version "the version resource names d88cut $version"
else
    fail exe-version "the version resource is not the expected one"
    diff -u "$work/version.expected" "$work/version.got" | sed 's/^/  /' || true
fi

# The icon: the group that Explorer picks from, 16, 32 and 48 pixels, as the
# build drew it (wrestool pads the last image).
icon=$win_build/d88cut.ico
if wrestool -x -t 14 "$exe" >"$work/icon.ico" &&
   cmp -s -n "$(stat -c %s "$icon")" "$icon" "$work/icon.ico" &&
   [ "$(icotool -l "$work/icon.ico" | sed 's/.*--width=\([0-9]*\) .*--bit-depth=\([0-9]*\).*/\1:\2/' | paste -sd ' ')" = "16:32 32:32 48:32" ]; then
    pass exe-icon "d88cut.exe carries its icon in 16, 32 and 48 pixels"
else
    fail exe-icon "d88cut.exe lacks the icon the build drew"
fi

if mandoc -T html doc/d88cut.1 | cmp -s - "$dir/d88cut.html"; then
    pass manual-html "d88cut.html is doc/d88cut.1 as mandoc renders it"
else
    fail manual-html "d88cut.html is not the rendered manual page"
fi

# --- Wine ----------------------------------------------------------------------
# The first start creates the prefix and reports that on stderr; do it here so
# that the runs below see only the tool's own output.
section "creating the Wine prefix"
started=$SECONDS
if ! timeout 120 "$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log"
    echo "wineboot failed" >&2
    exit 1
fi
echo "Wine prefix ready in $((SECONDS - started)) s"

win_exe=$(realpath "$exe")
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
        pass "$name" "$what"
    fi
}

section "cases: the unpacked d88cut.exe under Wine beside the Linux build"
for side in linux windows; do
    run "$side" no-argument
    run "$side" two-arguments a.d88 b.d88
    run "$side" missing-path no-such.d88
    run "$side" directory .
    run "$side" sample ../../../sample.d88
    # The image named like an output file: it must come through unchanged.
    mkdir -p "$work/$side/image-is-prog/cwd"
    cp "$work/sample.d88" "$work/$side/image-is-prog/cwd/PROG"
    run "$side" image-is-prog PROG
done

sjis_open_failed='\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1'
sjis_recognised='\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD'
cut_files=(PROG MUS00 MUS01 MUS02 MUS03 MUS04 MUS05 MUS06 MUS07 MUS08 MUS09 MUS10 MUS11)

printf 'Usage: %s [d88file]\r\n' "$win_argv0" | expect no-argument stderr
check no-argument "usage line, status 1"
check two-arguments "usage line, status 1"
printf '%b.\r\n' "$sjis_open_failed" | expect missing-path stderr
check missing-path "Shift_JIS open failure message, status 1"
printf '%b.\r\n' "$sjis_open_failed" | expect directory stderr
check directory "a directory is no image: open failure message, status 1"
printf "Disk %s %b.\r\n" A "$sjis_recognised" B "$sjis_recognised" | expect sample stderr
printf 'cutting ... %s\r\n' "${cut_files[@]}" | expect sample stdout
check sample "2 recognition lines, 13 cutting lines, 13 identical files" "${cut_files[@]}"
printf 'Disk A %b.\r\ncannot write PROG: it is the image being read\r\nDisk B %b.\r\n' \
    "$sjis_recognised" "$sjis_recognised" | expect image-is-prog stderr
check image-is-prog "the image named PROG is not written over, status 1" "${cut_files[@]}"
if ! cmp -s "$work/sample.d88" "$work/windows/image-is-prog/cwd/PROG"; then
    fail image-is-prog "the image named PROG was changed"
fi
if "$mksample" --check "$work/windows/sample/cwd" >"$work/mksample-check.log"; then
    pass sample-files "the Windows files hold the sample image's sectors"
else
    cat "$work/mksample-check.log"
    fail sample-files "the Windows files do not match the sectors of the sample image"
fi

# --- calls on the image --------------------------------------------------------
# count_calls TRACE PATH: from a log of strace -f -y, the read, vector-read and
# seek calls on a descriptor of PATH, and the bytes the reads returned, as
# "CALLS BYTES PER-CALL-COUNTS". A call that another process interrupted is
# logged in two lines, "<unfinished ...>" and "<... NAME resumed>": it counts
# once, its result comes from the second.
count_calls()
{
    awk -v tag="<$2>," '
        function result(line,   parts, n) {
            n = split(line, parts, ") = ")
            return n > 1 ? parts[n] + 0 : 0
        }
        function add(name, value) {
            if (name != "lseek" && value > 0) bytes += value
        }
        {
            pid = $1
            line = $0
            sub(/^[0-9]+ +/, "", line)
        }
        line ~ /^(read|pread64|readv|preadv|preadv2|lseek)\([0-9]+</ {
            name = substr(line, 1, index(line, "(") - 1)
            args = substr(line, length(name) + 2)
            sub(/^[0-9]+/, "", args)
            if (index(args, tag) != 1) next
            calls++
            per[name]++
            if (line ~ /<unfinished \.\.\.>$/) pending[pid] = name
            else add(name, result(line))
            next
        }
        line ~ /^<\.\.\. [a-z0-9_]+ resumed>/ && (pid in pending) {
            add(pending[pid], result(line))
            delete pending[pid]
        }
        END {
            printf "%d %d", calls, bytes
            split("read pread64 readv preadv preadv2 lseek", names, " ")
            for (k = 1; k in names; k++)
                if (names[k] in per) printf " %s:%d", names[k], per[names[k]]
            printf "\n"
        }' "$1"
}

section "calls on the image file: d88cut.exe under Wine and strace"
# A disk lettered B with tracks 0 to 79, then a disk lettered A with tracks 0 to 79.
count_image=$work/ba.d88
"$mkimage64" --ba "$count_image"
count_image=$(realpath "$count_image")
image_size=$(stat -c %s "$count_image")
# The image must be what the figures claim: disk B, then disk A with its files.
run linux ba ../../../ba.d88
run windows ba ../../../ba.d88
printf "Disk %s %b.\r\n" B "$sjis_recognised" A "$sjis_recognised" | expect ba stderr
printf 'cutting ... %s\r\n' "${cut_files[@]}" | expect ba stdout
check ba "B+A image: disk B, then disk A and its 13 files" "${cut_files[@]}"

# Kept in the build directory, to be read by hand when the figures look wrong.
trace=$(realpath "$win_build")/image-calls.strace
rm -f "$trace"
mkdir "$work/traced"
status=0
(cd "$work/traced" &&
    strace -f -y -qq -s 0 -e trace=read,pread64,readv,preadv,preadv2,lseek -e signal=none \
        -o "$trace" timeout 120 "$wine" "$win_exe" "$count_image") \
    </dev/null >/dev/null 2>&1 || status=$?
cut_count=$(find "$work/traced" -type f | wc -l)
if [ "$status" != 0 ] || [ "$cut_count" != 13 ] || [ ! -s "$trace" ]; then
    fail image-calls "nothing to count: the traced run ended with status $status and cut $cut_count files; log $trace"
else
    read -r calls bytes per_call < <(count_calls "$trace" "$count_image")
    echo "image: B+A, $image_size bytes"
    echo "calls on it: $calls (${per_call:-none}), bytes read: $bytes; log in $trace"
    if [ "$calls" = 0 ]; then
        # The run read the image, so the log must show it: strace -y names the files.
        fail image-calls "no call on $count_image in the log: it does not name the files"
    elif [ "$calls" -le "$max_image_calls" ]; then
        pass image-calls "$calls read and seek calls on the image, at most $max_image_calls"
    else
        fail image-calls "$calls read and seek calls on the $image_size-byte image, more than $max_image_calls"
    fi
    if [ "$bytes" -le "$image_size" ]; then
        pass image-bytes "$bytes bytes read, at most the image's $image_size"
    else
        fail image-bytes "$bytes bytes read, more than the image's $image_size: parts of it are read again"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "windows: $failures check(s) failed"
    exit 1
fi
echo "windows: the zip holds what it should, and its d88cut.exe matches the Linux build"
