#!/usr/bin/env bash
# Builds the .deb and .tar.gz, checks what they hold, installs the .deb, runs
# the installed d88cut on the sample image, lints and renders the manual page,
# and removes the package again.  Run from the project root:
#   bash .ci/package.sh
set -euo pipefail

cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh
build=build-package
page=/usr/share/man/man1/d88cut.1.gz

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
summary=()
passed() { summary+=("$*"); printf 'ok: %s\n' "$*"; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "dpkg -i needs root, and there is no sudo"
    sudo=sudo
fi

section "Tools"
if ! command -v man >/dev/null || { ! command -v mandoc >/dev/null && ! command -v groff >/dev/null; }; then
    apt_install mandoc man-db >/dev/null
fi
linters=()
command -v mandoc >/dev/null && linters+=(mandoc)
command -v groff >/dev/null && linters+=(groff)
echo "manual page linters: ${linters[*]}"
for tool in cmake cpack dpkg dpkg-deb tar man; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

tmp=$(mktemp -d)
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        echo "removing the package"
        $sudo dpkg -r d88cut >/dev/null || echo "WARNING: dpkg -r d88cut failed" >&2
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# Compares the sorted lines of a file list with the wanted list.
same_list() {
    local what=$1 got=$2 want=$3
    if ! diff -u <(printf '%s\n' "$want") <(sort "$got") >"$tmp/diff"; then
        cat "$tmp/diff" >&2
        fail "$what does not hold exactly the wanted files"
    fi
}

section "Build ($build, Release)"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=ON \
    -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=OFF -DD88CUT_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 4)" >/dev/null
passed "configured and built $build"

section "Packages"
(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
debs=("$build"/d88cut_*.deb)
tgzs=("$build"/d88cut-*.tar.gz)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $build"
[ "${#tgzs[@]}" -eq 1 ] && [ -f "${tgzs[0]}" ] || fail "expected one .tar.gz in $build"
deb=${debs[0]}
tgz=${tgzs[0]}
echo "$deb"
echo "$tgz"

dpkg-deb -f "$deb" Package Version Architecture Section Priority Maintainer Depends Description
[ "$(dpkg-deb -f "$deb" Package)" = d88cut ] || fail "package name is not d88cut"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is not utils"
[ "$(dpkg-deb -f "$deb" Priority)" = optional ] || fail "priority is not optional"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"

# Everything that is not a directory, as dpkg-deb lists it.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' >"$tmp/deb-files"
same_list ".deb" "$tmp/deb-files" "./usr/bin/d88cut
./usr/share/doc/d88cut/LICENSE
./usr/share/doc/d88cut/README.md
./usr/share/doc/d88cut/copyright
./usr/share/man/ja/man1/d88cut.1.gz
./usr/share/man/man1/d88cut.1.gz"
passed "$(basename "$deb") holds exactly bin/d88cut, the manual pages (English and Japanese), the README, LICENSE and copyright"

# Debian's machine-readable copyright file: its header, and LICENSE as the
# text of its licence paragraph.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/d88cut/copyright >"$tmp/copyright"
head -n 1 "$tmp/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright does not start with the Format line of the copyright format"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" "$tmp/copyright" ||
    fail "copyright does not name the holder that LICENSE names"
sed -n '/^License: Expat$/,$p' "$tmp/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$tmp/license"
cmp -s LICENSE "$tmp/license" || fail "the licence paragraph of copyright is not LICENSE"
passed "copyright is machine-readable, with LICENSE as its Expat licence text"

# The SHA-256 file that cpack writes beside each package.
for package in "$deb" "$tgz"; do
    (cd "$(dirname "$package")" && sha256sum --quiet -c "$(basename "$package").sha256") ||
        fail "$(basename "$package").sha256 does not match the package"
done
passed "the .sha256 files beside the .deb and the .tar.gz match them"

tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' >"$tmp/tgz-files"
same_list ".tar.gz" "$tmp/tgz-files" "bin/d88cut
share/doc/d88cut/LICENSE
share/doc/d88cut/README.md
share/man/ja/man1/d88cut.1.gz
share/man/man1/d88cut.1.gz"
passed "$(basename "$tgz") holds exactly bin/d88cut, the manual pages, the README and LICENSE"

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
(cd "$tmp/prefix" && find . ! -type d | sed 's|^\./||') >"$tmp/install-files"
same_list "cmake --install" "$tmp/install-files" "bin/d88cut
share/doc/d88cut/LICENSE
share/doc/d88cut/README.md
share/man/ja/man1/d88cut.1.gz
share/man/man1/d88cut.1.gz"
passed "cmake --install gives exactly bin/d88cut, the manual pages (man1 and ja/man1), the README and LICENSE"

if command -v lintian >/dev/null; then
    section "lintian (for information)"
    lintian "$deb" || true
fi

section "Install"
# Slim images tell dpkg to drop manual pages and documents; keep ours.
$sudo dpkg -i --path-include='/usr/share/man/man1/d88cut.1.gz' \
    --path-include='/usr/share/man/ja/man1/d88cut.1.gz' \
    --path-include='/usr/share/doc/d88cut/*' "$deb"
installed=yes
for f in /usr/bin/d88cut "$page" /usr/share/doc/d88cut/README.md /usr/share/doc/d88cut/copyright; do
    [ -f "$f" ] || fail "$f was not installed"
done
passed "dpkg -i installed /usr/bin/d88cut, $page and the README"

section "Run the installed d88cut on the sample image"
mkdir "$tmp/run"
"$build/tests/mksample" "$tmp/run/sample.d88"
status=0
(cd "$tmp/run" && /usr/bin/d88cut sample.d88 >"$tmp/stdout" 2>"$tmp/stderr") || status=$?
cat "$tmp/stdout"
[ "$status" -eq 0 ] || fail "d88cut exited with $status"
{
    echo "cutting ... PROG"
    for k in 00 01 02 03 04 05 06 07 08 09 10 11; do echo "cutting ... MUS$k"; done
} >"$tmp/stdout.want"
cmp "$tmp/stdout.want" "$tmp/stdout" || fail "standard output is not the thirteen cutting lines"
# The recognition lines of disks A and B, in Shift_JIS.
recognised='\x20\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n'
printf "Disk A$recognised""Disk B$recognised" >"$tmp/stderr.want"
cmp "$tmp/stderr.want" "$tmp/stderr" || fail "standard error is not the two recognition lines"
[ "$(wc -c <"$tmp/run/PROG")" -eq 26624 ] || fail "PROG is not 26624 bytes"
for k in 00 01 02 03 04 05 06 07 08 09 10 11; do
    [ "$(wc -c <"$tmp/run/MUS$k")" -eq 4096 ] || fail "MUS$k is not 4096 bytes"
done
"$build/tests/mksample" --check "$tmp/run" || fail "the files cut differ from the sample's sectors"
passed "installed d88cut cut PROG (26624 bytes) and MUS00..MUS11 (4096 bytes each), exit status 0"

status=0
/usr/bin/d88cut 2>"$tmp/stderr" || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$tmp/stderr")" = "Usage: /usr/bin/d88cut [d88file]" ] ||
    fail "no argument: want the usage line and exit status 1"
status=0
/usr/bin/d88cut "$tmp/run/missing.d88" 2>"$tmp/stderr" || status=$?
printf '\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n' \
    >"$tmp/stderr.want"
[ "$status" -eq 1 ] && cmp -s "$tmp/stderr.want" "$tmp/stderr" ||
    fail "missing image: want the open message and exit status 1"
passed "usage line and open failure give exit status 1"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(/usr/bin/d88cut --version)" = "d88cut $version" ] || fail "--version does not print d88cut $version"
/usr/bin/d88cut --help >"$tmp/help" && head -n 1 "$tmp/help" | grep -qx 'Usage: /usr/bin/d88cut IMAGE' ||
    fail "--help does not start with the usage"
passed "--version prints d88cut $version, --help the usage, both with exit status 0"

section "Manual page"
[ "${#linters[@]}" -gt 0 ] || fail "neither mandoc nor groff is there to lint the manual page"
for linter in "${linters[@]}"; do
    case $linter in
        mandoc) mandoc -T lint -W warning "$page" >"$tmp/lint" 2>&1 || true ;;
        groff) zcat "$page" | groff -k -ww -man -z -Tutf8 >"$tmp/lint" 2>&1 || true ;;
    esac
    if [ -s "$tmp/lint" ]; then
        cat "$tmp/lint" >&2
        fail "$linter warns about the manual page"
    fi
    passed "$linter finds nothing to warn about in the manual page"
done
page_ja=/usr/share/man/ja/man1/d88cut.1.gz
if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page_ja" >"$tmp/lint-ja" 2>&1 || true
    if [ -s "$tmp/lint-ja" ] || ! zcat "$page_ja" | grep -q '^\.SH 名前$'; then
        cat "$tmp/lint-ja" >&2
        fail "the Japanese manual page is missing its sections, or mandoc warns about it"
    fi
    passed "the Japanese manual page is installed in man/ja/man1 and lints clean"
fi

# A UTF-8 locale, or man turns the Japanese messages into question marks.
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err"
if [ -s "$tmp/man.err" ]; then
    cat "$tmp/man.err" >&2
    fail "man -l warns about the manual page"
fi
# Filled text puts several spaces or a line break between words.
tr -s ' \n' '  ' <"$tmp/man.txt" >"$tmp/man.flat"
head -n 20 "$tmp/man.txt"
echo "[...]"
for want in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES \
    "Usage: program [d88file]" "ファイルをオープンできません." "Disk X を認識しました." \
    "cutting ... file" "cannot write file: reason" "file: only n of length bytes could be read" \
    "Shift_JIS (code page 932)" "--help, -h" "--version" "./--help" LC_CTYPE; do
    grep -qF -- "$want" "$tmp/man.flat" || fail "the rendered page lacks \"$want\""
done
for code in 0 1; do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$tmp/man.txt" | grep -qE "^ +$code +" ||
        fail "EXIT STATUS does not list $code"
done
passed "man -l renders the page without warnings; it names every message and exit status"

section "Remove"
$sudo dpkg -r d88cut >/dev/null
installed=no
[ ! -e /usr/bin/d88cut ] && [ ! -e "$page" ] || fail "dpkg -r left files behind"
passed "dpkg -r d88cut removed the package"

printf '\n== Summary\n'
printf '  %s\n' "${summary[@]}"
printf 'Packages: %s, %s\n' "$deb" "$tgz"
