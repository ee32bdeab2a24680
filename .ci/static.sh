#!/usr/bin/env bash
# Static checks that must stay clean, each failing the run on any finding:
#   clang-tidy (.clang-tidy)    on the reader, the tool and the fuzz code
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
tidy_dirs=(image platform tool fuzz)
cppcheck_dirs=(image platform tool fuzz)
format_dirs=(image platform tool tests fuzz bench)


# --- tools -------------------------------------------------------------------

tidy=$(pick clang-tidy-14 clang-tidy || true)
format=$(pick clang-format-14 clang-format || true)
cxx=$(pick clang++-14 clang++ || true)
if [[ -z $tidy || -z $format || -z $cxx ]] || ! command -v cppcheck >/dev/null ||
    ! command -v cmake >/dev/null || ! command -v make >/dev/null ||
    ! dpkg -s libgtest-dev >/dev/null 2>&1; then
    section "installing clang-tidy, clang-format, cppcheck and the build tools"
    apt_install clang-14 clang-tidy-14 clang-format-14 cppcheck cmake make libgtest-dev
    tidy=$(pick clang-tidy-14 clang-tidy)
    format=$(pick clang-format-14 clang-format)
    cxx=$(pick clang++-14 clang++)
fi
echo "clang-tidy:   $("$tidy" --version | sed -n 's/.*LLVM version //p' | head -n 1)"
echo "clang-format: $("$format" --version)"
echo "cppcheck:     $(cppcheck --version)"

sources() {
    local dir
    for dir in "$@"; do
        if [[ -d $dir ]]; then
            find "$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \)
        fi
    done | sort
}

failed=()
results=()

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
mapfile -t tidy_files < <(sources "${tidy_dirs[@]}" | grep '\.cpp$')
tidy_log=$build/clang-tidy.log
printf '%s\n' "${tidy_files[@]}" | grep -v '_windows\.cpp$' |
    xargs -P "$(nproc)" -n 1 "$tidy" -p "$build" --quiet >"$tidy_log" 2>&1 || true
# The Windows sides have no Linux compile command: checked for MinGW's target,
# with its C++ library, when the cross compiler is there.
mingw_gcc=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-win32 2>/dev/null | head -n 1 || true)
if [[ -n $mingw_gcc ]]; then
    printf '%s\n' "${tidy_files[@]}" | grep '_windows\.cpp$' |
        xargs -r -I{} "$tidy" --quiet {} -- --target=x86_64-w64-mingw32 -std=c++17 -Iimage -Iplatform \
            -Itool -nostdinc++ -isystem "$mingw_gcc/include/c++" \
            -isystem "$mingw_gcc/include/c++/x86_64-w64-mingw32" >>"$tidy_log" 2>&1 || true
fi
tidy_findings=$(grep -cE '^[^ ].*: (warning|error): ' "$tidy_log" || true)
if [[ $tidy_findings -ne 0 ]] || grep -q 'error: .*\(file not found\|compile command\)' "$tidy_log"; then
    grep -vE '^[0-9]+ warnings? (generated|treated)|^Suppressed|^Use -header-filter' "$tidy_log" || true
    failed+=(clang-tidy)
fi
results+=("clang-tidy:   ${#tidy_files[@]} files, $tidy_findings findings")

# --- cppcheck ----------------------------------------------------------------
section "cppcheck on ${cppcheck_dirs[*]}"
if cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --language=c++ --quiet --template=gcc -I image -I platform -I tests -I fuzz \
    "${cppcheck_dirs[@]}" >"$build/cppcheck.log" 2>&1; then
    cppcheck_status=ok
else
    cat "$build/cppcheck.log"
    cppcheck_status="findings (see above)"
    failed+=(cppcheck)
fi
results+=("cppcheck:     $(sources "${cppcheck_dirs[@]}" | wc -l) files, $cppcheck_status")

# --- clang-format ------------------------------------------------------------
section "clang-format --dry-run -Werror on ${format_dirs[*]}"
mapfile -t format_files < <(sources "${format_dirs[@]}")
unformatted=()
for file in "${format_files[@]}"; do
    if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
        "$format" "$file" | diff -u "$file" - || true
    fi
done
if ((${#unformatted[@]})); then
    echo "not formatted (run: $(basename "$format") -i FILE): ${unformatted[*]}"
    failed+=(clang-format)
fi
results+=("clang-format: ${#format_files[@]} files, ${#unformatted[@]} not formatted")

# --- summary -----------------------------------------------------------------
section "summary"
printf '%s\n' "${results[@]}"
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "OK"
