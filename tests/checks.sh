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

# start_display DIR: a virtual X display of its own, DISPLAY exported, its
# server's pid in display_pid; DIR keeps its number and log. The server picks
# the number itself (-displayfd) as it takes it: xvfb-run -a picks by lock
# files first, so two started together can take one number, and the clients
# of one then lose their display when the other ends. False when no display
# came. stop_display ends it.
display_pid=
start_display() {
    rm -f "$1/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$1/display" >"$1/display.log" 2>&1 &
    display_pid=$!
    local waited
    for ((waited = 0; waited < 300; ++waited)); do
        [[ -s $1/display ]] && break
        kill -0 "$display_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s $1/display ]]; then
        echo "Xvfb gave no display:" >&2
        cat "$1/display.log" >&2
        stop_display
        return 1
    fi
    DISPLAY=:$(head -n 1 "$1/display")
    export DISPLAY
}
stop_display() {
    if [[ -n $display_pid ]]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
        display_pid=
    fi
    unset DISPLAY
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
