#!/usr/bin/env bash
# with_display.sh COMMAND...: runs COMMAND with DISPLAY set to a virtual X
# display of its own, ended with it; the status is COMMAND's.
#
# The server picks its display number itself (-displayfd), at the moment it
# takes it. xvfb-run -a picks one by looking for lock files first, so two of
# them started together (or one beside another check's display) can both
# take the same number, and the browsers of one then lose their display when
# the other ends.
set -euo pipefail

work=$(mktemp -d)
server=
finish() {
    if [[ -n $server ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/log" 2>&1 &
server=$!
for ((waited = 0; waited < 300; ++waited)); do
    [[ -s $work/display ]] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with_display.sh: Xvfb ended before it had a display:" >&2
        cat "$work/log" >&2
        exit 1
    fi
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "with_display.sh: Xvfb gave no display in 30 s" >&2
    exit 1
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
