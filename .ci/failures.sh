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

if ! command -v strace >/dev/null || ! command -v timeout >/dev/null; then
    apt_install strace coreutils
fi
cmake --preset default >/dev/null
cmake --build --preset default --target d88cut mkimage64
JOBS=${JOBS:-4} TIME_LIMIT=${TIME_LIMIT:-10} bash tests/every_call.sh build/d88cut build/bench/mkimage64
