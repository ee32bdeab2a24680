#!/usr/bin/env bash
# Runs a Windows program under Wine, in the prefix of the locale LC_ALL
# (C.UTF-8 when unset) under D88CUT_WINE_HOME, quiet and without Mono or
# Gecko (the tool needs neither, and their setup costs time). The first run
# in a locale makes its prefix, one at a time, and checks the ANSI code page
# that Wine derived from the locale: 1252 from C.UTF-8, 932 from
# ja_JP.UTF-8, which is compiled under D88CUT_WINE_HOME, not into the system.
#
#   wine.sh PROGRAM.exe ARG...       (the Windows test builds' emulator, and
#                                     the loader the tool's tests start)
#   wine.sh --prefix                 (makes the prefix, starts its server)
#   wine.sh --end                    (stops the prefix's server)
set -euo pipefail
home=${D88CUT_WINE_HOME:?D88CUT_WINE_HOME names the folder of the Wine prefixes}
wine=/usr/lib/wine/wine64
export LC_ALL=${LC_ALL:-C.UTF-8}
export WINEPREFIX=$home/prefix-$LC_ALL LOCPATH=$home/locales WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
case $LC_ALL in
    C.UTF-8) code_page=1252 ;;
    ja_JP.UTF-8) code_page=932 ;;
    *) echo "wine.sh: no code page known for $LC_ALL" >&2; exit 2 ;;
esac
mkdir -p "$LOCPATH"
(
    flock 9
    [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" \
        2>/dev/null || [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]
    [ ! -f "$WINEPREFIX/ready" ] || exit 0
    rm -rf "$WINEPREFIX"
    # The first start reports the setup on stderr, which no test may see.
    if ! timeout 120 "$wine" wineboot --init </dev/null >"$home/wineboot-$LC_ALL.log" 2>&1; then
        cat "$home/wineboot-$LC_ALL.log" >&2
        echo "wine.sh: wineboot failed in $LC_ALL" >&2
        exit 1
    fi
    got=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null \
        2>/dev/null | tr -d '\r' | awk '$1 == "ACP" { print $3 }')
    if [ "$got" != "$code_page" ]; then
        echo "wine.sh: Wine's ANSI code page in $LC_ALL is ${got:-unknown}, not $code_page" >&2
        exit 1
    fi
    touch "$WINEPREFIX/ready"
    # The server that making the prefix started goes 3 s after its last program.
    /usr/lib/wine/wineserver -w
) 9>"$home/prefix.lock"
# The suites start many programs at once: one server kept up for the whole
# run (--prefix starts it, --end stops it), so that no program starts while
# the server of the one before is going down, which loses the program.
case ${1:-} in
    --prefix)
        # Status 2: a server kept up by an earlier run is there already.
        status=0
        /usr/lib/wine/wineserver -p600 </dev/null >/dev/null 2>&1 || status=$?
        ((status == 0 || status == 2)) || exit "$status"
        exit 0
        ;;
    --end) /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true; exit 0 ;;
esac
exec "$wine" "$@"
