#!/usr/bin/env bash
# The reader's suites and the fuzz entry as Windows programs under Wine: the
# reader's tests, cross-built with GoogleTest from its Debian sources, run
# once per Windows locale (code pages 1252 and 932), each in its own prefix;
# the fuzz entry's seeds and kept regressions are replayed by its Windows
# build.
#
#   bash .ci/wine-reader.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

win_test_build=build-windows-tests

want_command x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
want_wine
dpkg -s libgtest-dev >/dev/null 2>&1 && [ -d /usr/src/googletest ] || want libgtest-dev
install_wanted

section "the reader's tests and the fuzz entry for Windows (windows-tests preset)"
build_once windows-tests
reader_tests=$(realpath "$win_test_build/tests/d88cut_reader_tests.exe")
fuzz_corpus=$(realpath "$win_test_build/fuzz/d88image_fuzz_corpus.exe")
fuzz_replay=$(realpath "$win_test_build/fuzz/d88image_replay.exe")

work=$(mktemp -d)
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
wine_start "$work"

for entry in "${wine_locales[@]}"; do
    read -r locale code_page <<<"$entry"
    section "the reader's tests as a Windows program under Wine in $locale"
    wine_prefix "$locale"
    got_page=$(ansi_code_page "$locale")
    if [ "$got_page" != "$code_page" ]; then
        fail "locale $locale" "Wine's ANSI code page is ${got_page:-unknown}, not $code_page"
        continue
    fi
    log="$work/reader-$locale.log"
    status=0
    LC_ALL=$locale timeout 300 "$wine" "$reader_tests" </dev/null >"$log" 2>&1 || status=$?
    grep -E '^\[  (SKIPPED|FAILED) ' -B 3 "$log" || true
    tail -n 4 "$log"
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
    reader_skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:/\1/p' "$log")
    if [ "$status" = 0 ] && [ "${ran:-0}" -gt 0 ]; then
        pass "reader tests in $locale" "${ran} tests, code page $code_page, ${reader_skipped:-0} skipped"
    else
        fail "reader tests in $locale" "status $status; log above"
    fi
    "$wineserver" -k >/dev/null 2>&1 || true
done

section "the fuzz entry's seeds and regressions, replayed by its Windows build"
wine_prefix C.UTF-8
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

checks_done
