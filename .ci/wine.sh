#!/usr/bin/env bash
# The Windows d88cut.exe under Wine, tested by the tool's own suite: the
# native test build runs ToolTest, NamesTest and FileLayer against the .exe
# through Wine, once per Windows locale (code page 1252 from C.UTF-8, code
# page 932 from ja_JP.UTF-8), each in its own prefix. (The reader's tests
# built for Windows run in .ci/wine-reader.sh, the count of the .exe's calls
# on an image in .ci/wine-calls.sh.)
#
#   bash .ci/wine.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

test_build=build
# The suites that run the tool as a process; the reader's suites test the
# reader in the test program itself, which is a Linux program.
tool_tests='^(ToolTest|NamesTest|FileLayer)\.'

want_command x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
want_wine
install_wanted

section "d88cut.exe (windows preset) and the native tests (default preset)"
build_once windows
exe=$(realpath build-windows/d88cut.exe)
build_once default

work=$(mktemp -d)
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
wine_start "$work"

for entry in "${wine_locales[@]}"; do
    read -r locale code_page <<<"$entry"
    section "the tool's tests against d88cut.exe under Wine in $locale"
    wine_prefix "$locale"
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
        skip "$name in $locale" "$reason"
    done
    if [ "$status" = 0 ] && [ "${ran:-0}" -gt 0 ]; then
        pass "suite in $locale" "$ran tests, code page $code_page, ${#skipped[@]} skipped"
    else
        fail "suite in $locale" "${failed:-?} of ${ran:-?} tests failed, code page $code_page"
    fi
    "$wineserver" -k >/dev/null 2>&1 || true
done

checks_done
