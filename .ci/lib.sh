# shellcheck shell=bash
# Helpers shared by the CI scripts; source it, do not run it. Every script
# reports its checks with pass and fail, installs what it lacks with want and
# install_wanted, and builds a preset with build_once.

# --- sections ------------------------------------------------------------------
# section TITLE: a heading in the log. The section before it ends with a line
# of its time, "-- took N s: TITLE".
section_title=""
section_started=$SECONDS
section() {
    section_end
    section_title=$*
    section_started=$SECONDS
    printf '\n== %s\n' "$*"
}

# Ends the open section, if any, with its time line.
section_end() {
    if [[ -n $section_title ]]; then
        local took=$((SECONDS - section_started))
        printf -- '-- took %d s: %s\n' "$took" "$section_title"
        section_title=""
    fi
}


# --- checks --------------------------------------------------------------------
# pass NAME TEXT, fail NAME TEXT: one line per check, kept for checks_done; a
# failed check does not stop the script. stop NAME TEXT fails a check that
# the rest of the script cannot do without, and ends it.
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
# skip NAME REASON: a check that could not run here, with why.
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

# --- tools ---------------------------------------------------------------------
# Prints the path of the first of the named commands that exists.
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

# want PACKAGE...: Debian packages to install; want_command COMMAND PACKAGE...:
# the packages, when the command is missing; want_installed PACKAGE...: each
# package that dpkg does not know as installed. install_wanted installs them
# all in one apt-get run.
wanted=()
want() { wanted+=("$@"); }
want_command() {
    local name=$1
    shift
    command -v "$name" >/dev/null 2>&1 || want "$@"
}
want_installed() {
    local package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || want "$package"
    done
}
install_wanted() {
    if ((${#wanted[@]})); then
        section "installing ${wanted[*]}"
        apt_install "${wanted[@]}"
        wanted=()
    fi
}

# Installs Debian packages, through sudo when not root. In a run of .ci/run,
# whose scripts run side by side, one at a time (and apt waits for dpkg's
# lock too).
apt_install() {
    local sudo="" lock=/dev/null
    if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi
    [[ -z ${D88CUT_CI_BUILT:-} ]] || lock=$D88CUT_CI_BUILT/apt.lock
    (
        [[ $lock == /dev/null ]] || flock 9
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq 9>&-
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends "$@" 9>&-
    ) 9>"$lock"
}

# dpkg_locked COMMAND...: runs COMMAND (dpkg -i, dpkg -r) while no install
# of the scripts of this run runs beside it: dpkg fails at once on its lock,
# where apt waits.
dpkg_locked() {
    local lock=/dev/null
    [[ -z ${D88CUT_CI_BUILT:-} ]] || lock=$D88CUT_CI_BUILT/apt.lock
    (
        [[ $lock == /dev/null ]] || flock 9
        "$@" 9>&-
    ) 9>"$lock"
}

# --- builds --------------------------------------------------------------------
# build_once PRESET: configures PRESET and builds its build preset of the same
# name, once per CI run: .ci/run names a folder in D88CUT_CI_BUILT where each
# build leaves a stamp, so the scripts after the first reuse it; a script that
# asks while another builds it waits for that build. A script run alone has
# no such folder and always builds (which costs little when the build is up
# to date).
build_once() {
    building "$1" build_preset "$1"
}
build_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

# building PRESET COMMAND...: runs COMMAND, which builds PRESET's tree,
# unless this run built it already; one script at a time. always_building
# PRESET COMMAND... runs COMMAND whatever was built before (a workflow that
# also tests), one at a time with the others that build that tree.
building() {
    under_build_lock "$1" skip_built "${@:2}"
}
always_building() {
    under_build_lock "$1" run_anyway "${@:2}"
}
under_build_lock() {
    local preset=$1 when=$2
    shift 2
    if [[ -z ${D88CUT_CI_BUILT:-} ]]; then
        "$@"
        return
    fi
    (
        flock 9
        if [[ $when == skip_built && -e $D88CUT_CI_BUILT/$preset.built ]]; then
            echo "preset $preset: built earlier in this run"
            exit 0
        fi
        # The lock is this subshell's: nothing the build starts keeps it.
        "$@" 9>&- || exit
        touch "$D88CUT_CI_BUILT/$preset.built"
    ) 9>"$D88CUT_CI_BUILT/$preset.lock"
}

# --- Wine ----------------------------------------------------------------------
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# The locales the Windows build is tested in, each with the ANSI code page
# Wine must derive from it.
# shellcheck disable=SC2034 # read by the scripts that source this
wine_locales=("C.UTF-8 1252" "ja_JP.UTF-8 932")

# want_wine: what running the Windows build under Wine needs.
want_wine() {
    [ -x "$wine" ] || want wine64
    command -v localedef >/dev/null && [ -d /usr/share/i18n/locales ] || want locales
}

# wine_start WORK: Wine quiet and without Mono or Gecko (the tool needs
# neither, and their setup costs time), its server socket and prefixes under
# WORK, and the Japanese locale compiled there, not into the system's. In a
# run of .ci/run they live in its folder instead, so that each prefix is made
# once for all the scripts of a lane (the lanes run side by side, and each
# script ends the servers of its prefixes).
wine_start() {
    wine_work=$1
    if [[ -n ${D88CUT_CI_BUILT:-} ]]; then
        wine_work=$D88CUT_CI_BUILT/wine${D88CUT_CI_LANE:+-$D88CUT_CI_LANE}
    fi
    export TMPDIR=$wine_work WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export LOCPATH=$wine_work/locales
    mkdir -p "$LOCPATH"
    [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" \
        2>/dev/null || [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]
}

# wine_prefix LOCALE: selects the prefix of LOCALE, made on first use; that
# first start reports the setup on stderr, which no test must see.
wine_prefix() {
    export WINEPREFIX=$wine_work/prefix-$1
    [ ! -d "$WINEPREFIX" ] || return 0
    local started=$SECONDS log=$wine_work/wineboot-$1.log
    if ! LC_ALL=$1 timeout 120 "$wine" wineboot --init </dev/null >"$log" 2>&1; then
        cat "$log"
        echo "wineboot failed in $1" >&2
        exit 1
    fi
    echo "Wine prefix for $1 ready in $((SECONDS - started)) s"
}

# ansi_code_page LOCALE: the code page the narrow Windows calls use there.
ansi_code_page() {
    LC_ALL=$1 "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP \
        </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "ACP" { print $3 }'
}

# wine_session: a work folder of the script's own in $work, removed at exit
# with the Wine servers stopped, and Wine started there.
wine_session() {
    work=$(mktemp -d)
    trap 'wine_stop; rm -rf "$work"' EXIT
    wine_start "$work"
}

# wine_locale LOCALE CODE_PAGE: selects the prefix of LOCALE and checks that
# Wine derived the ANSI code page CODE_PAGE from it; a failed check, and a
# non-zero status, when it did not.
wine_locale() {
    wine_prefix "$1"
    local got_page
    got_page=$(ansi_code_page "$1")
    if [ "$got_page" != "$2" ]; then
        fail "locale $1" "Wine's ANSI code page is ${got_page:-unknown}, not $2"
        return 1
    fi
}

# wine_stop: ends the wineserver of every prefix made under the work folder
# (only ours: each is addressed by its prefix).
wine_stop() {
    local prefix
    for prefix in "${wine_work:?}"/prefix-*; do
        if [ -d "$prefix" ]; then
            WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
        fi
    done
}
