#!/usr/bin/env bash
# One static check that must stay clean, failing on any finding, and on a
# tool that fails or crashes:
#   clang-tidy    (.clang-tidy) on the reader, the platform files, the tool,
#                 the tests, the fuzz code and the page's record channel
#   cppcheck      on the same
#   clang-format  (.clang-format) --dry-run -Werror on every C++ source
# The compile commands are the static preset's (its tree is BUILD).
#
#   static_check.sh clang-tidy|cppcheck|clang-format SOURCE BUILD
#       (the tests of cmake --workflow --preset static)
set -euo pipefail
check=$1
cd "$2"
build=$3
# shellcheck source=tests/checks.sh
source tests/checks.sh

# Folders, and single files of a folder that holds other languages too.
tidy_dirs=(image platform tool tests fuzz web/record_channel.cpp)
cppcheck_dirs=(image platform tool tests fuzz web/record_channel.cpp)
format_dirs=(image platform tool tests fuzz bench web/record_channel.cpp)
# Built only for Windows: checked for MinGW's target, with its C++ library.
windows_only='(_windows|explorer_stand_in|hold_file)\.cpp$'
# Built only by Emscripten: checked with the flags of its build.
web_only='^web/'


# --- tools -------------------------------------------------------------------
tidy=$(pick clang-tidy-14 clang-tidy || true)
format=$(pick clang-format-14 clang-format || true)
needs "${tidy:-clang-tidy}" "${format:-clang-format}" cppcheck
case $check in
    clang-tidy) echo "clang-tidy:   $("$tidy" --version | sed -n 's/.*LLVM version //p' | head -n 1)" ;;
    clang-format) echo "clang-format: $("$format" --version)" ;;
    cppcheck) echo "cppcheck:     $(cppcheck --version)" ;;
    *) stop usage "no check $check" ;;
esac

# A folder or file that is not there fails the check: it was renamed, and
# the list must follow.
sources() {
    local dir
    for dir in "$@"; do
        if [[ -d $dir ]]; then
            find "$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \)
        elif [[ -f $dir ]]; then
            echo "$dir"
        else
            echo "static_check.sh: $dir is missing" >&2
            return 1
        fi
    done | sort
}

[[ -f $build/compile_commands.json ]] || stop compile-commands "$build/compile_commands.json is missing"

# --- clang-tidy --------------------------------------------------------------
# Headers are checked through the files that include them (HeaderFilterRegex).
clang_tidy() {
    section "clang-tidy on ${tidy_dirs[*]}"
    sources_listed=$(sources "${tidy_dirs[@]}") || stop clang-tidy "a folder or file to check is missing"
    # The largest first: the longest file sets the time, so it must not start
    # last.
    mapfile -t tidy_files < <(grep '\.cpp$' <<<"$sources_listed" | xargs stat -c '%s %n' | sort -k1,1rn -k2 |
        cut -d' ' -f2-)
    tidy_log=$build/clang-tidy.log
    # Three groups side by side, each file in a process of its own. Each
    # group's status is kept: a clang-tidy that finds something, crashes or
    # cannot run fails the check, whatever its log says.
    tidy_pids=()
    printf '%s\n' "${tidy_files[@]}" | grep -Ev "$windows_only|$web_only" |
        xargs -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet >"$tidy_log.native" 2>&1 &
    tidy_pids+=($!)
    # The page's record channel: the reader and the tool's headers, as its build has them.
    printf '%s\n' "${tidy_files[@]}" | grep -E "$web_only" |
        xargs -r -I{} "$tidy" --quiet {} -- -std=c++17 -Iimage -Iplatform -Itool >"$tidy_log.web" 2>&1 &
    tidy_pids+=($!)
    # The Windows sides have no Linux compile command: checked for MinGW's
    # target, with its C++ library; the tests' Windows sides with GoogleTest's
    # headers from its sources.
    mingw_gcc=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-win32 2>/dev/null | head -n 1 || true)
    [[ -n $mingw_gcc ]] || stop clang-tidy "no MinGW-w64 compiler here for the Windows sides"
    printf '%s\n' "${tidy_files[@]}" | grep -E "$windows_only" |
        xargs -r -P "$(nproc)" -I{} "$tidy" --quiet {} -- --target=x86_64-w64-mingw32 -std=c++17 -Iimage \
            -Iplatform -Itool -Itests -isystem /usr/src/googletest/googletest/include -nostdinc++ \
            -isystem "$mingw_gcc/include/c++" -isystem "$mingw_gcc/include/c++/x86_64-w64-mingw32" \
            >"$tidy_log.windows" 2>&1 &
    tidy_pids+=($!)
    tidy_statuses=()
    for pid in "${tidy_pids[@]}"; do
        status=0
        wait "$pid" || status=$?
        ((status == 0)) || tidy_statuses+=("$status")
    done
    cat "$tidy_log.native" "$tidy_log.web" "$tidy_log.windows" >"$tidy_log"
    tidy_findings=$(grep -cE '^[^ ].*: (warning|error): ' "$tidy_log" || true)
    if ((${#tidy_statuses[@]})) || [[ $tidy_findings -ne 0 ]] ||
        grep -q 'error: .*\(file not found\|compile command\)' "$tidy_log"; then
        grep -vE '^[0-9]+ warnings? (generated|treated)|^Suppressed|^Use -header-filter' "$tidy_log" || true
        fail clang-tidy "${#tidy_files[@]} files, $tidy_findings findings${tidy_statuses:+, exit statuses ${tidy_statuses[*]}}"
    else
        pass clang-tidy "${#tidy_files[@]} files, no finding"
    fi
}

# --- cppcheck ----------------------------------------------------------------
run_cppcheck() {
    section "cppcheck on ${cppcheck_dirs[*]}"
    cppcheck_count=$(sources "${cppcheck_dirs[@]}" | wc -l) || stop cppcheck "a folder or file to check is missing"
    # The googletest library tells cppcheck what the TEST macros are.
    if cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --library=googletest --std=c++17 --language=c++ --quiet --template=gcc -I image -I platform \
        -I tool -I tests -I fuzz "${cppcheck_dirs[@]}" >"$build/cppcheck.log" 2>&1; then
        pass cppcheck "$cppcheck_count files, no finding"
    else
        cat "$build/cppcheck.log"
        fail cppcheck "$cppcheck_count files, findings above"
    fi
}

# --- clang-format ------------------------------------------------------------
clang_format() {
    section "clang-format --dry-run -Werror on ${format_dirs[*]}"
    format_listed=$(sources "${format_dirs[@]}") || stop clang-format "a folder or file to check is missing"
    mapfile -t format_files <<<"$format_listed"
    unformatted=()
    for file in "${format_files[@]}"; do
        if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
            unformatted+=("$file")
            "$format" "$file" | diff -u "$file" - || true
        fi
    done
    if ((${#unformatted[@]})); then
        echo "not formatted (run: $(basename "$format") -i FILE): ${unformatted[*]}"
        fail clang-format "${#format_files[@]} files, ${#unformatted[@]} not formatted"
    else
        pass clang-format "${#format_files[@]} files, all formatted"
    fi
}

case $check in
    clang-tidy) clang_tidy ;;
    cppcheck) run_cppcheck ;;
    clang-format) clang_format ;;
esac
checks_done
