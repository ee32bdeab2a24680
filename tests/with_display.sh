#!/usr/bin/env bash
# with_display.sh COMMAND...: runs COMMAND with DISPLAY set to a virtual X
# display of its own (start_display in checks.sh), ended with it; the status
# is COMMAND's.
set -euo pipefail
# shellcheck source=tests/checks.sh
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d)
trap 'stop_display; rm -rf "$work"' EXIT
start_display "$work" || exit 1
status=0
"$@" || status=$?
exit "$status"
