#!/usr/bin/env bash
# A .deb that carries the browser page: cpack in TREE, a native tree
# configured with D88CUT_WEB_PAGE=PAGE and built, must install the page, as
# built, as usr/share/d88cut/index.html.
#
#   page_deb_check.sh SOURCE PAGE TREE     (a test of cmake --workflow --preset web-checks)
set -euo pipefail
cd "$1"
page=$2
tree=$3
# shellcheck source=tests/checks.sh
source tests/checks.sh
needs cpack dpkg-deb
[ -f "$page" ] || stop page-deb "$page is missing: cmake --workflow --preset web builds it"
grep -qx "D88CUT_WEB_PAGE:FILEPATH=$page" "$tree/CMakeCache.txt" ||
    stop page-deb "$tree is not configured with D88CUT_WEB_PAGE=$page"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$tree" && cpack -G DEB -B "$work/deb" >/dev/null)
debs=("$work"/deb/d88cut_*.deb)
[ -f "${debs[0]}" ] || stop page-deb "cpack made no .deb"
dpkg-deb -x "${debs[0]}" "$work/unpacked"
if cmp "$page" "$work/unpacked/usr/share/d88cut/index.html"; then
    pass page-deb "$(basename "${debs[0]}") carries the page as usr/share/d88cut/index.html"
else
    fail page-deb "$(basename "${debs[0]}") does not carry the page as built"
fi
checks_done
