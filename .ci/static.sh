#!/usr/bin/env bash
# Static checks that must stay clean, each failing the run on any finding:
#   clang-tidy (.clang-tidy)    on the reader, the platform files, the tool,
#                               the tests, the fuzz code and the page's record channel
#   cppcheck                    on the same
#   clang-format (.clang-format) --dry-run -Werror on every C++ source
# The compile commands come from a configure in build-static/.
#
#   bash .ci/static.sh          (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

build="build-static"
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
cxx=$(pick clang++-14 clang++ || true)
if [[ -z $tidy || -z $format || -z $cxx ]] || ! command -v cppcheck >/dev/null ||
    ! command -v cmake >/dev/null || ! command -v make >/dev/null ||
    ! dpkg -s libgtest-dev >/dev/null 2>&1; then
    want clang-14 clang-tidy-14 clang-format-14 cppcheck cmake make libgtest-dev
    install_wanted
    tidy=$(pick clang-tidy-14 clang-tidy)
    format=$(pick clang-format-14 clang-format)
    cxx=$(pick clang++-14 clang++)
fi
echo "clang-tidy:   $("$tidy" --version | sed -n 's/.*LLVM version //p' | head -n 1)"
echo "clang-format: $("$format" --version)"
echo "cppcheck:     $(cppcheck --version)"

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
            echo "static.sh: $dir is missing" >&2
            return 1
        fi
    done | sort
}

# --- compile commands --------------------------------------------------------
section "configuring $build for compile_commands.json"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DD88CUT_WERROR=ON -DD88CUT_BUILD_TESTS=ON \
    -DD88CUT_BUILD_BENCHMARKS=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    exit 1
}
echo "$build/compile_commands.json"

# --- clang-tidy --------------------------------------------------------------
# Headers are checked through the files that include them (HeaderFilterRegex).
section "clang-tidy on ${tidy_dirs[*]}"
sources_listed=$(sources "${tidy_dirs[@]}") || stop clang-tidy "a folder or file to check is missing"
# The largest first: the longest file sets the time, so it must not start
# last.
mapfile -t tidy_files < <(grep '\.cpp$' <<<"$sources_listed" | xargs stat -c '%s %n' | sort -k1,1rn -k2 |
    cut -d' ' -f2-)
tidy_log=$build/clang-tidy.log
# Three groups side by side, each file in a process of its own.
printf '%s\n' "${tidy_files[@]}" | grep -Ev "$windows_only|$web_only" |
    xargs -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet >"$tidy_log.native" 2>&1 &
# The page's record channel: the reader and the tool's headers, as its build has them.
printf '%s\n' "${tidy_files[@]}" | grep -E "$web_only" |
    xargs -r -I{} "$tidy" --quiet {} -- -std=c++17 -Iimage -Iplatform -Itool >"$tidy_log.web" 2>&1 &
# The Windows sides have no Linux compile command: checked for MinGW's target,
# with its C++ library, when the cross compiler is there; the tests' Windows
# sides with GoogleTest's headers from its sources.
: >"$tidy_log.windows"
mingw_gcc=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-win32 2>/dev/null | head -n 1 || true)
if [[ -n $mingw_gcc ]]; then
    printf '%s\n' "${tidy_files[@]}" | grep -E "$windows_only" |
        xargs -r -P "$(nproc)" -I{} "$tidy" --quiet {} -- --target=x86_64-w64-mingw32 -std=c++17 -Iimage -Iplatform \
            -Itool -Itests -isystem /usr/src/googletest/googletest/include -nostdinc++ \
            -isystem "$mingw_gcc/include/c++" -isystem "$mingw_gcc/include/c++/x86_64-w64-mingw32" \
            >"$tidy_log.windows" 2>&1 &
else
    skip clang-tidy-windows "no MinGW-w64 compiler here for the Windows sides"
fi
# Findings fail the check below, not the wait.
wait || true
cat "$tidy_log.native" "$tidy_log.web" "$tidy_log.windows" >"$tidy_log"
tidy_findings=$(grep -cE '^[^ ].*: (warning|error): ' "$tidy_log" || true)
if [[ $tidy_findings -ne 0 ]] || grep -q 'error: .*\(file not found\|compile command\)' "$tidy_log"; then
    grep -vE '^[0-9]+ warnings? (generated|treated)|^Suppressed|^Use -header-filter' "$tidy_log" || true
    fail clang-tidy "${#tidy_files[@]} files, $tidy_findings findings"
else
    pass clang-tidy "${#tidy_files[@]} files, no finding"
fi

# --- cppcheck ----------------------------------------------------------------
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

# --- clang-format ------------------------------------------------------------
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

checks_done
