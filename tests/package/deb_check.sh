#!/usr/bin/env bash
# The package preset's .deb and .tar.gz: cpack makes them from its tree; then
# what they hold, installs the .deb, runs the installed d88cut on the sample
# image, lints and renders the manual page, and removes the package again.
#
#   deb_check.sh SOURCE BUILD     (a test of cmake --workflow --preset package)
set -euo pipefail
cd "$1"
build=$2
# shellcheck source=tests/checks.sh
source tests/checks.sh
# shellcheck source=tests/package/deb_checks.sh
source tests/package/deb_checks.sh
page=/usr/share/man/man1/d88cut.1.gz

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || stop root "dpkg -i needs root, and there is no sudo"
    sudo=sudo
fi
needs cmake cpack dpkg dpkg-deb dpkg-parsechangelog tar man mandoc lintian hardening-check
linters=(mandoc)
command -v groff >/dev/null && linters+=(groff)
echo "manual page linters: ${linters[*]}"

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

# Compares the sorted lines of a file list with the wanted list; shows how
# they differ.
same_list() {
    local what=$1 got=$2 want=$3
    if ! diff -u <(printf '%s\n' "$want") <(sort "$got") >"$tmp/diff"; then
        echo "$what: how its files differ from the wanted ones:" >&2
        cat "$tmp/diff" >&2
        return 1
    fi
}

section "Packages"
rm -f "$build"/d88cut_*.deb "$build"/d88cut-*.tar.gz
(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
debs=("$build"/d88cut_*.deb)
tgzs=("$build"/d88cut-*.tar.gz)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || stop packages "expected one .deb in $build"
[ "${#tgzs[@]}" -eq 1 ] && [ -f "${tgzs[0]}" ] || stop packages "expected one .tar.gz in $build"
deb=${debs[0]}
tgz=${tgzs[0]}
echo "$deb"
echo "$tgz"

dpkg-deb -f "$deb" Package Version Architecture Section Priority Maintainer Depends Description
if [ "$(dpkg-deb -f "$deb" Package)" = d88cut ] && [ "$(dpkg-deb -f "$deb" Section)" = utils ] &&
    [ "$(dpkg-deb -f "$deb" Priority)" = optional ] &&
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ]; then
    pass deb-fields "package d88cut, section utils, priority optional, architecture $(dpkg --print-architecture)"
else
    fail deb-fields "the package's name, section, priority or architecture is not the wanted one"
fi

# Everything that is not a directory, as dpkg-deb lists it.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' >"$tmp/deb-files"
if same_list ".deb" "$tmp/deb-files" "./usr/bin/d88cut
./usr/share/doc/d88cut/LICENSE
./usr/share/doc/d88cut/README.md
./usr/share/doc/d88cut/changelog.gz
./usr/share/doc/d88cut/copyright
./usr/share/man/ja/man1/d88cut.1.gz
./usr/share/man/man1/d88cut.1.gz"; then
    pass deb-files "$(basename "$deb") holds exactly bin/d88cut, the manual pages (English and Japanese), the README, LICENSE, changelog and copyright"
else
    fail deb-files "$(basename "$deb") does not hold exactly the wanted files"
fi

# Debian's machine-readable copyright file: its header, and LICENSE as the
# text of its licence paragraph.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/d88cut/copyright >"$tmp/copyright"
sed -n '/^License: Expat$/,$p' "$tmp/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$tmp/license"
if ! head -n 1 "$tmp/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
    fail copyright "copyright does not start with the Format line of the copyright format"
elif ! grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" "$tmp/copyright"; then
    fail copyright "copyright does not name the holder that LICENSE names"
elif ! cmp -s LICENSE "$tmp/license"; then
    fail copyright "the licence paragraph of copyright is not LICENSE"
else
    pass copyright "copyright is machine-readable, with LICENSE as its Expat licence text"
fi

# The SHA-256 file that cpack writes beside each package.
for package in "$deb" "$tgz"; do
    if (cd "$(dirname "$package")" && sha256sum --quiet -c "$(basename "$package").sha256"); then
        pass checksum "$(basename "$package").sha256 beside it matches it"
    else
        fail checksum "$(basename "$package").sha256 does not match the package"
    fi
done

tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' >"$tmp/tgz-files"
if same_list ".tar.gz" "$tmp/tgz-files" "bin/d88cut
share/doc/d88cut/LICENSE
share/doc/d88cut/README.md
share/man/ja/man1/d88cut.1.gz
share/man/man1/d88cut.1.gz"; then
    pass tgz-files "$(basename "$tgz") holds exactly bin/d88cut, the manual pages, the README and LICENSE"
else
    fail tgz-files "$(basename "$tgz") does not hold exactly the wanted files"
fi

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
(cd "$tmp/prefix" && find . ! -type d | sed 's|^\./||') >"$tmp/install-files"
if same_list "cmake --install" "$tmp/install-files" "bin/d88cut
share/doc/d88cut/LICENSE
share/doc/d88cut/README.md
share/man/ja/man1/d88cut.1.gz
share/man/man1/d88cut.1.gz"; then
    pass install-files "cmake --install gives exactly bin/d88cut, the manual pages (man1 and ja/man1), the README and LICENSE"
else
    fail install-files "cmake --install does not give exactly the wanted files"
fi

section "What Debian asks of the package"
check_lintian "$deb"
check_hardening "$deb" "$build/d88cut"
# The changelog: Debian's form, its newest release this version, compressed
# without a name or time.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/d88cut/changelog.gz >"$tmp/changelog.gz"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if ! gzip -t "$tmp/changelog.gz" || [ "$(od -An -tx1 -j4 -N4 "$tmp/changelog.gz" | tr -d ' ')" != 00000000 ]; then
    fail changelog "changelog.gz is not gzip, or carries a time"
elif zcat "$tmp/changelog.gz" >"$tmp/changelog" &&
    [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" != "$version" ] ||
    [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Maintainer)" != "$(dpkg-deb -f "$deb" Maintainer)" ]; then
    fail changelog "the changelog's newest release is not $version by the package's Maintainer"
else
    pass changelog "changelog.gz: $version by $(dpkg-deb -f "$deb" Maintainer), compressed without a name or time"
fi

# cpack without dpkg-shlibdeps (a file there that cannot run, in a mount
# namespace of its own) must fail, naming it, rather than make a .deb that
# names no dependency.
if [ "$(id -u)" = 0 ]; then namespace=(unshare --mount); else namespace=(unshare --user --map-root-user --mount); fi
if ! "${namespace[@]}" true 2>/dev/null; then
    skip deb-without-shlibdeps "no mount namespace here (${namespace[*]} fails), in which to take dpkg-shlibdeps away"
else
    mkdir "$tmp/no-shlibdeps"
    status=0
    (cd "$build" && "${namespace[@]}" bash -c 'mount --bind /dev/null "$(command -v dpkg-shlibdeps)" &&
        cpack -G DEB -B "$1"' no-shlibdeps "$tmp/no-shlibdeps") >"$tmp/no-shlibdeps.log" 2>&1 || status=$?
    if [ "$status" != 0 ] && grep -q 'dpkg-shlibdeps is missing' "$tmp/no-shlibdeps.log" &&
        [ -z "$(find "$tmp/no-shlibdeps" -name '*.deb')" ]; then
        pass deb-without-shlibdeps "cpack -G DEB stops without dpkg-shlibdeps, saying so, and makes no .deb"
    else
        cat "$tmp/no-shlibdeps.log"
        fail deb-without-shlibdeps "cpack -G DEB without dpkg-shlibdeps: status $status, or no reason given, or a .deb made"
    fi
fi

section "Install"
# Slim images tell dpkg to drop manual pages and documents; keep ours.
$sudo dpkg -i --path-include='/usr/share/man/man1/d88cut.1.gz' \
    --path-include='/usr/share/man/ja/man1/d88cut.1.gz' \
    --path-include='/usr/share/doc/d88cut/*' "$deb"
installed=yes
for f in /usr/bin/d88cut "$page" /usr/share/doc/d88cut/README.md /usr/share/doc/d88cut/copyright; do
    [ -f "$f" ] || stop installed "$f was not installed"
done
pass installed "dpkg -i installed /usr/bin/d88cut, $page and the README"

section "Run the installed d88cut on the sample image"
mkdir "$tmp/run"
"$build/tests/mksample" "$tmp/run/sample.d88"
status=0
(cd "$tmp/run" && /usr/bin/d88cut sample.d88 >"$tmp/stdout" 2>"$tmp/stderr") || status=$?
cat "$tmp/stdout"
# The names, sizes and lines from mksample, which knows the sample.
mksample=$build/tests/mksample
"$mksample" --message cutting >"$tmp/stdout.want"
# The recognition lines of disks A and B, in Shift_JIS.
{
    "$mksample" --message recognised A
    "$mksample" --message recognised B
} >"$tmp/stderr.want"
sizes_ok=yes
for name in $("$mksample" --names); do
    [ -f "$tmp/run/$name" ] && [ "$(wc -c <"$tmp/run/$name")" -eq "$("$mksample" --size "$name")" ] ||
        sizes_ok=no
done
if [ "$status" -ne 0 ]; then
    fail installed-run "d88cut exited with $status"
elif ! cmp "$tmp/stdout.want" "$tmp/stdout"; then
    fail installed-run "standard output is not the cutting lines of the sample's files"
elif ! cmp "$tmp/stderr.want" "$tmp/stderr"; then
    fail installed-run "standard error is not the two recognition lines"
elif [ "$sizes_ok" != yes ]; then
    fail installed-run "a file cut is missing or not of its size"
elif ! "$mksample" --check "$tmp/run"; then
    fail installed-run "the files cut differ from the sample's sectors"
else
    pass installed-run "installed d88cut cut $("$mksample" --names | paste -sd ' '), each of its size, exit status 0"
fi

status=0
/usr/bin/d88cut 2>"$tmp/stderr" || status=$?
usage_ok=no
[ "$status" -eq 1 ] && [ "$(cat "$tmp/stderr")" = "Usage: /usr/bin/d88cut [d88file]" ] && usage_ok=yes
status=0
/usr/bin/d88cut "$tmp/run/missing.d88" 2>"$tmp/stderr" || status=$?
"$mksample" --message open-failed >"$tmp/stderr.want"
if [ "$usage_ok" != yes ]; then
    fail installed-errors "no argument: want the usage line and exit status 1"
elif ! { [ "$status" -eq 1 ] && cmp -s "$tmp/stderr.want" "$tmp/stderr"; }; then
    fail installed-errors "missing image: want the open message and exit status 1"
else
    pass installed-errors "usage line and open failure give exit status 1"
fi

if [ "$(/usr/bin/d88cut --version)" != "d88cut $version" ]; then
    fail installed-switches "--version does not print d88cut $version"
elif ! { /usr/bin/d88cut --help >"$tmp/help" && head -n 1 "$tmp/help" | grep -qx 'Usage: /usr/bin/d88cut IMAGE'; }; then
    fail installed-switches "--help does not start with the usage"
else
    pass installed-switches "--version prints d88cut $version, --help the usage, both with exit status 0"
fi

section "Manual page"
[ "${#linters[@]}" -gt 0 ] || fail manual-lint "neither mandoc nor groff is there to lint the manual page"
for linter in "${linters[@]}"; do
    case $linter in
        mandoc) mandoc -T lint -W warning "$page" >"$tmp/lint" 2>&1 || true ;;
        groff) zcat "$page" | groff -k -ww -man -z -Tutf8 >"$tmp/lint" 2>&1 || true ;;
    esac
    if [ -s "$tmp/lint" ]; then
        cat "$tmp/lint" >&2
        fail "manual-$linter" "$linter warns about the manual page"
    else
        pass "manual-$linter" "$linter finds nothing to warn about in the manual page"
    fi
done
page_ja=/usr/share/man/ja/man1/d88cut.1.gz
if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page_ja" >"$tmp/lint-ja" 2>&1 || true
    if [ -s "$tmp/lint-ja" ] || ! zcat "$page_ja" | grep -q '^\.SH 名前$'; then
        cat "$tmp/lint-ja" >&2
        fail manual-ja "the Japanese manual page is missing its sections, or mandoc warns about it"
    else
        pass manual-ja "the Japanese manual page is installed in man/ja/man1 and lints clean"
    fi
fi

# A UTF-8 locale, or man turns the Japanese messages into question marks.
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err"
# Filled text puts several spaces or a line break between words.
tr -s ' \n' '  ' <"$tmp/man.txt" >"$tmp/man.flat"
head -n 20 "$tmp/man.txt"
echo "[...]"
lacks=()
for text in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES \
    "Usage: program [d88file]" "ファイルをオープンできません." "Disk X を認識しました." \
    "cutting ... file" "cannot write file: reason" "file: only n of length bytes could be read" \
    "Shift_JIS (code page 932)" "--help, -h" "--version" "./--help" LC_CTYPE; do
    grep -qF -- "$text" "$tmp/man.flat" || lacks+=("\"$text\"")
done
for code in 0 1; do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$tmp/man.txt" | grep -qE "^ +$code +" ||
        lacks+=("exit status $code")
done
if [ -s "$tmp/man.err" ]; then
    cat "$tmp/man.err" >&2
    fail manual-man "man -l warns about the manual page"
elif ((${#lacks[@]})); then
    fail manual-man "the rendered page lacks ${lacks[*]}"
else
    pass manual-man "man -l renders the page without warnings; it names every message and exit status"
fi

section "Remove"
$sudo dpkg -r d88cut >/dev/null
installed=no
if [ ! -e /usr/bin/d88cut ] && [ ! -e "$page" ]; then
    pass remove "dpkg -r d88cut removed the package"
else
    fail remove "dpkg -r left files behind"
fi

echo "Packages: $deb, $tgz"
checks_done
