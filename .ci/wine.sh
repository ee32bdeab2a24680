#!/usr/bin/env bash
# The Windows d88cut.exe under Wine, tested by the tool's own suite: the
# native test build runs ToolTest, NamesTest and FileLayer against the .exe
# through Wine, and the reader's suites, cross-built for Windows with
# GoogleTest from its Debian sources, run under Wine; once per Windows locale
# (code page 1252 from C.UTF-8, code page 932 from ja_JP.UTF-8), each in its
# own prefix. The fuzz entry's seeds and kept regressions are replayed by
# its Windows build. Last, counts the calls the .exe makes on the B+A image
# under strace.
#
#   bash .ci/wine.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

win_build=build-windows
test_build=build
win_test_build=build-windows-tests
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# The suites that run the tool as a process; the reader's suites test the
# reader in the test program itself, which is a Linux program.
tool_tests='^(ToolTest|NamesTest|FileLayer)\.'
# Locale, and the ANSI code page Wine must derive from it.
locales=("C.UTF-8 1252" "ja_JP.UTF-8 932")

# At most this many read, seek and vector-read calls on the image file, and at
# most the image's own size in bytes read, for the whole run on the B+A image.
max_image_calls=8

# --- tools -------------------------------------------------------------------
need=()
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x "$wine" ] || need+=(wine64)
command -v strace >/dev/null || need+=(strace)
command -v localedef >/dev/null && [ -d /usr/share/i18n/locales ] || need+=(locales)
dpkg -s libgtest-dev >/dev/null 2>&1 && [ -d /usr/src/googletest ] || need+=(libgtest-dev)
if ((${#need[@]})); then
    section "installing ${need[*]}"
    apt_install "${need[@]}"
fi

# --- builds --------------------------------------------------------------------
section "d88cut.exe (windows preset), the reader's tests for Windows and the native tests"
cmake --preset windows >/dev/null
cmake --build --preset windows
exe=$(realpath "$win_build/d88cut.exe")
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests
reader_tests=$(realpath "$win_test_build/tests/d88cut_reader_tests.exe")
fuzz_corpus=$(realpath "$win_test_build/fuzz/d88image_fuzz_corpus.exe")
fuzz_replay=$(realpath "$win_test_build/fuzz/d88image_replay.exe")
cmake --preset default >/dev/null
cmake --build --preset default --target d88cut_tests mkimage64

work=$(mktemp -d)
# Wine puts its server socket under TMPDIR; keep it in $work so it goes too.
export TMPDIR="$work"
export WINEDEBUG=-all
# No Mono or Gecko: the tool needs neither, and their setup would only cost time.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$work/locales"
cleanup()
{
    local prefix
    for prefix in "$work"/prefix-*; do
        if [ -d "$prefix" ]; then
            WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
summary=()
pass() { summary+=("PASS  $1: $2"); echo "PASS  $1: $2"; }
fail()
{
    summary+=("FAIL  $1: $2")
    echo "FAIL  $1: $2"
    failures=$((failures + 1))
}

# A Japanese locale without touching the system's: compiled into LOCPATH.
mkdir -p "$LOCPATH"
localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" 2>/dev/null ||
    [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]

# make_prefix LOCALE: a prefix of its own for each locale, made once; its
# first start reports the setup on stderr, which no test must see.
make_prefix()
{
    export WINEPREFIX="$work/prefix-$1"
    local started=$SECONDS
    if ! LC_ALL=$1 timeout 120 "$wine" wineboot --init </dev/null >"$work/wineboot-$1.log" 2>&1; then
        cat "$work/wineboot-$1.log"
        echo "wineboot failed in $1" >&2
        exit 1
    fi
    echo "Wine prefix for $1 ready in $((SECONDS - started)) s"
}

# ansi_code_page LOCALE: the code page the narrow Windows calls use there.
ansi_code_page()
{
    LC_ALL=$1 "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP \
        </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "ACP" { print $3 }'
}

# --- the suite ------------------------------------------------------------------
for entry in "${locales[@]}"; do
    read -r locale code_page <<<"$entry"
    section "the tool's tests against d88cut.exe under Wine in $locale"
    make_prefix "$locale"
    got_page=$(ansi_code_page "$locale")
    if [ "$got_page" != "$code_page" ]; then
        fail "locale $locale" "Wine's ANSI code page is ${got_page:-unknown}, not $code_page"
        continue
    fi
    log="$work/ctest-$locale.log"
    status=0
    LC_ALL=$locale D88CUT_TEST_EXE=$exe D88CUT_TEST_WINE=$wine \
        ctest --test-dir "$test_build" -R "$tool_tests" -j6 --output-on-failure \
        >"$log" 2>&1 || status=$?
    cat "$log"
    ran=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log")
    failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log")
    mapfile -t skipped < <(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped.*/\1/p' "$log" | sort)
    # A skipped test says why in its output, which ctest does not show.
    for name in "${skipped[@]}"; do
        reason=$(LC_ALL=$locale D88CUT_TEST_EXE=$exe D88CUT_TEST_WINE=$wine \
            "$test_build/tests/d88cut_tests" --gtest_filter="$name" 2>&1 |
            sed -n '/: Skipped$/{n;p}')
        summary+=("SKIP  $name in $locale: $reason")
        echo "SKIP  $name: $reason"
    done
    if [ "$status" = 0 ] && [ "${ran:-0}" -gt 0 ]; then
        pass "suite in $locale" "$ran tests, code page $code_page, ${#skipped[@]} skipped"
    else
        fail "suite in $locale" "${failed:-?} of ${ran:-?} tests failed, code page $code_page"
    fi

    section "the reader's tests as a Windows program under Wine in $locale"
    log="$work/reader-$locale.log"
    status=0
    LC_ALL=$locale timeout 300 "$wine" "$reader_tests" </dev/null >"$log" 2>&1 || status=$?
    grep -E '^\[  (SKIPPED|FAILED) ' -B 3 "$log" || true
    tail -n 4 "$log"
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
    reader_skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:/\1/p' "$log")
    if [ "$status" = 0 ] && [ "${ran:-0}" -gt 0 ]; then
        pass "reader tests in $locale" "${ran} tests, ${reader_skipped:-0} skipped"
    else
        fail "reader tests in $locale" "status $status; log above"
    fi
    "$wineserver" -k >/dev/null 2>&1 || true
done

# --- the fuzz entry ---------------------------------------------------------------
section "the fuzz entry's seeds and regressions, replayed by its Windows build"
export WINEPREFIX="$work/prefix-C.UTF-8"
log="$work/replay.log"
regressions=$(realpath fuzz/regressions)
if (cd "$work" && LC_ALL=C.UTF-8 "$wine" "$fuzz_corpus" seeds seeds &&
    LC_ALL=C.UTF-8 "$wine" "$fuzz_replay" seeds "$regressions") \
    </dev/null >"$log" 2>&1; then
    pass replay "$(grep -h '^wrote\|^replayed' "$log" | tr -d '\r' | paste -sd ',' | sed 's/,/, /')"
else
    cat "$log"
    fail replay "the Windows replay of the seeds and regressions failed"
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
export WINEPREFIX="$work/prefix-C.UTF-8"
# A disk lettered B with tracks 0 to 79, then a disk lettered A with tracks 0 to 79.
count_image=$work/ba.d88
"$test_build/bench/mkimage64" --ba "$count_image"
image_size=$(stat -c %s "$count_image")
# Kept in the build directory, to be read by hand when the figures look wrong.
trace=$(realpath "$win_build")/image-calls.strace
rm -f "$trace"
mkdir "$work/traced"
status=0
(cd "$work/traced" &&
    LC_ALL=C.UTF-8 strace -f -y -qq -s 0 -e trace=read,pread64,readv,preadv,preadv2,lseek \
        -e signal=none -o "$trace" timeout 120 "$wine" "$exe" "$count_image") \
    </dev/null >"$work/traced.out" 2>"$work/traced.err" || status=$?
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

section "wine summary"
printf '%s\n' "${summary[@]}"
if [ "$failures" -ne 0 ]; then
    echo "wine: $failures check(s) failed"
    exit 1
fi
echo "wine: d88cut.exe passes the tool's suite in ${#locales[@]} locales"
