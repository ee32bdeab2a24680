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
#   wine.sh --server                 (prints the running server's mark, or nothing)
#
# Every program runs under a server that this script started, kept up for
# 600 s after the last program. A server that a program starts by itself
# comes from Debian's wrapper with -p0, and shuts down 2 s after the moment
# no program runs; a program that starts as it goes is lost: it ends with
# status 1 and no output at all (a server that ends, ends its programs so),
# or with "wine client error" (the server shut its socket on it).
set -euo pipefail
home=${D88CUT_WINE_HOME:?D88CUT_WINE_HOME names the folder of the Wine prefixes}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export LC_ALL=${LC_ALL:-C.UTF-8}
export WINEPREFIX=$home/prefix-$LC_ALL LOCPATH=$home/locales WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
case $LC_ALL in
    C.UTF-8) code_page=1252 ;;
    ja_JP.UTF-8) code_page=932 ;;
    *) echo "wine.sh: no code page known for $LC_ALL" >&2; exit 2 ;;
esac

# The server's mark: the inode of its socket, which each server makes anew
# (in the folder that Debian's Wine names in the prefix, or upstream's).
server_mark()
{
    local folder
    folder=/tmp/.wine-$(id -u)
    [ ! -f "$WINEPREFIX/wineserver" ] || folder=/tmp/$(cat "$WINEPREFIX/wineserver")
    stat -c %i "$folder/$(stat -c 'server-%D-' "$WINEPREFIX")$(printf %x "$(stat -c %i "$WINEPREFIX")")/socket" \
        2>/dev/null || true
}

mkdir -p "$LOCPATH"
(
    flock 9
    [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" \
        2>/dev/null || [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]
    [ "${1:-}" != --end ] && [ "${1:-}" != --server ] || exit 0
    if [ ! -f "$WINEPREFIX/ready" ]; then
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
        # The server that wineboot started, to be gone before ours starts.
        "$wineserver" -w
    fi
    # Under the lock, so that no program finds no server and starts its own;
    # without the lock's file, which the server would hold open for good.
    # Status 2: a server is there already, started so by an earlier run.
    status=0
    "$wineserver" -p600 </dev/null >/dev/null 2>&1 9>&- || status=$?
    ((status == 0 || status == 2)) || exit "$status"
    # Wine's own processes (services and the like) start with the first
    # program and last as long as the server: started here, without the
    # caller's output, which a test's runner would otherwise wait on for as
    # long as they hold it.
    ((status == 2)) || "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
) 9>"$home/prefix.lock"
case ${1:-} in
    --prefix) exit 0 ;;
    --end) "$wineserver" -k </dev/null >/dev/null 2>&1 || true; exit 0 ;;
    --server) server_mark; exit 0 ;;
esac
exec "$wine" "$@"
