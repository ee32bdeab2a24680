#!/usr/bin/env bash
# The browser page: builds it with Emscripten, runs its tests in Chromium,
# Firefox ESR and WebKitGTK against the native build, checks that a .deb can
# carry it, and prints its size, speed and memory. Run from anywhere:
#   bash .ci/web.sh
set -euo pipefail

cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

section "Tools"
# WebKitGTK needs a display: xvfb-run gives it one (xauth is its helper).
packages=(cmake make g++ emscripten chromium firefox-esr webkit2gtk-driver xvfb xauth
    fonts-noto-cjk)
# Node.js may come from elsewhere than Debian, with npm inside it; Debian's
# npm would then clash with it.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
    apt_install "${missing[@]}"
fi
echo "node $(node --version), npm $(npm --version)"
echo "$(chromium --version 2>/dev/null); $(firefox-esr --version 2>/dev/null);" \
    "webkit2gtk-driver $(dpkg-query -W -f='${Version}' webkit2gtk-driver)"
# The browsers are Debian's; npm brings none.
(cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)

section "Build: the native tool and mksample, then the page"
cmake --preset default >/dev/null
cmake --build build -j6 --target d88cut mksample mkimage64
cmake --workflow --preset web

section "Tests in Chromium, Firefox and WebKit"
status=0
xvfb-run -a node --test --test-reporter=tap web/tests/page.test.mjs >build-web/test.log 2>&1 ||
    status=$?
cat build-web/test.log

section "The page in a .deb"
# Another build directory, so that the default build keeps packaging the
# tool alone.
page=$PWD/build-web/site/index.html
cmake -S . -B build-web-package -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=ON \
    -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=OFF -DD88CUT_WEB_PAGE="$page" >/dev/null
cmake --build build-web-package --target d88cut >/dev/null
(cd build-web-package && cpack -G DEB >/dev/null)
deb=$(ls build-web-package/d88cut_*.deb)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
if cmp "$page" "$unpacked/usr/share/d88cut/index.html"; then
    echo "ok: $(basename "$deb") carries the page as usr/share/d88cut/index.html"
else
    echo "FAIL: $(basename "$deb") does not carry the page as built" >&2
    status=1
fi

section "Size, speed and memory"
xvfb-run -a node web/tests/measure.mjs || status=1

section "Summary"
grep -E '^# (tests|pass|fail)' build-web/test.log || status=1
exit "$status"
