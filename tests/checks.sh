# shellcheck shell=bash
# Helpers of the check scripts that CTest runs; source it, do not run it.
# A script reports each check with pass, fail or skip, and ends with
# checks_done, whose status is the test's.

# section TITLE: a heading in the log, and the time the one before it took.
section_title=""
section_started=$SECONDS
section() {
    section_end
    section_title=$*
    section_started=$SECONDS
    printf '\n== %s\n' "$*"
}
section_end() {
    if [[ -n $section_title ]]; then
        printf -- '-- took %d s: %s\n' "$((SECONDS - section_started))" "$section_title"
        section_title=""
    fi
}

# pass NAME TEXT, fail NAME TEXT, skip NAME REASON: one line per check, kept
# for checks_done; a failed check does not stop the script. stop NAME TEXT
# fails a check that the rest of the script cannot do without, and ends it.
failures=0
check_lines=()
pass() {
    check_lines+=("PASS  $1: $2")
    echo "PASS  $1: $2"
}
fail() {
    check_lines+=("FAIL  $1: $2")
    echo "FAIL  $1: $2"
    failures=$((failures + 1))
}
skip() {
    check_lines+=("SKIP  $1: $2")
    echo "SKIP  $1: $2"
}
stop() {
    fail "$1" "$2"
    checks_done
}

# checks_done: the summary of the script's checks; exits 1 if any failed.
checks_done() {
    local script
    script=$(basename "$0" .sh)
    section "$script summary"
    printf '%s\n' "${check_lines[@]}"
    section_end
    if ((failures)); then
        echo "$script: $failures of ${#check_lines[@]} checks failed"
        exit 1
    fi
    echo "$script: all ${#check_lines[@]} checks passed"
}

# needs COMMAND...: each command is there, or the script stops naming those
# missing (.ci/run installs them; the README lists their packages).
needs() {
    local name missing=()
    for name in "$@"; do
        command -v "$name" >/dev/null 2>&1 || missing+=("$name")
    done
    ((${#missing[@]} == 0)) || stop tools "missing: ${missing[*]}"
}

# pick COMMAND...: the path of the first of the commands that is there.
pick() {
    local name
    for name in "$@"; do
        if command -v "$name" >/dev/null 2>&1; then
            command -v "$name"
            return 0
        fi
    done
    return 1
}
