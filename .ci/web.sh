#!/usr/bin/env bash
# The browser page: builds it with Emscripten, runs its tests in Chromium,
# Firefox ESR and WebKitGTK against the native build, and checks that a .deb
# can carry it. Its size, speed and memory are measured on demand, not here
# (web/tests/measure.mjs). Run from anywhere:
#   bash .ci/web.sh
set -euo pipefail

cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

section "Tools"
# WebKitGTK needs a display: xvfb-run gives it one (xauth is its helper);
# it takes its language from the locale, which the tests compile from the
# sources in locales.
want_installed cmake make g++ emscripten chromium firefox-esr webkit2gtk-driver xvfb xauth \
    fonts-noto-cjk locales
# Node.js may come from elsewhere than Debian, with npm inside it; Debian's
# npm would then clash with it.
want_command node nodejs
want_command npm npm
install_wanted
echo "node $(node --version), npm $(npm --version)"
echo "$(chromium --version 2>/dev/null); $(firefox-esr --version 2>/dev/null);" \
    "webkit2gtk-driver $(dpkg-query -W -f='${Version}' webkit2gtk-driver)"
# The browsers are Debian's; npm brings none.
(cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)

section "Build: the native tool and mksample, then the page"
build_once default
build_once web

section "Tests in Chromium, Firefox and WebKit"
# page_tests ENGINES LOG: the page's tests in those engines; the status.
page_tests() {
    D88CUT_ENGINES=$1 xvfb-run -a node --test --test-reporter=tap web/tests/page.test.mjs \
        >"$2" 2>&1
}
# The counts of a log, as one line.
page_counts() {
    grep -E '^# (tests|pass|fail) ' "$1" | sed 's/^# //' | paste -sd ',' | sed 's/,/, /g'
}
# One run decides: a browser that stops answering is a fault to find, not to
# run again.
status=0
page_tests chromium,firefox,webkit build-web/test.log || status=$?
cat build-web/test.log
counts=$(page_counts build-web/test.log)
if [ "$status" = 0 ] && [ -n "$counts" ]; then
    pass page-tests "$counts"
else
    fail page-tests "status $status; ${counts:-no count in the log}"
fi

section "The page in a .deb"
# The package preset's tree, as .ci/package.sh builds it (earlier in a run of
# .ci/run, else here), configured with the page for one cpack into a folder of its own,
# then configured back: the page changes only what is installed, so the
# tool is not built again.
page=$PWD/build-web/site/index.html
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --preset package -DD88CUT_WEB_PAGE="$page" >/dev/null
cmake --build --preset package --target d88cut >/dev/null
(cd build-package && cpack -G DEB -B "$work/deb" >/dev/null)
cmake --preset package -DD88CUT_WEB_PAGE= >/dev/null
deb=$(ls "$work"/deb/d88cut_*.deb)
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
if cmp "$page" "$unpacked/usr/share/d88cut/index.html"; then
    pass page-deb "$(basename "$deb") carries the page as usr/share/d88cut/index.html"
else
    fail page-deb "$(basename "$deb") does not carry the page as built"
fi

checks_done
