#!/usr/bin/env bash
# The run against a failing system: every system call that a run on the B+A
# image makes from the image's open on, failed in turn at each occurrence
# with each error a system gives (tests/every_call.sh). Prints the count of
# injected runs and of wrong ones; fails on any wrong one.
#
#   bash .ci/failures.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh

want_command strace strace
want_command timeout coreutils
install_wanted

section "building d88cut, mkimage64 and mksample (default preset)"
build_once default

section "every system call failed in turn"
if JOBS=${JOBS:-4} TIME_LIMIT=${TIME_LIMIT:-30} bash tests/every_call.sh build/d88cut \
    build/bench/mkimage64 build/tests/mksample; then
    pass every-call "every run ended, kept the image and its outputs exact, and told what failed"
else
    fail every-call "some runs went wrong (listed above)"
fi
checks_done
