# shellcheck shell=bash
# What Debian asks of a .deb, as checks of tests/checks.sh (source it
# first): lintian, and hardening-check on the d88cut it ships. Needs lintian,
# devscripts and, for the ARM packages, their cross binutils.

# lintian_start DEB...: lintian on each DEB in the background, for
# check_lintian to read (DEB.lintian, DEB.lintian-status).
lintian_start() {
    local deb
    for deb in "$@"; do
        # lintian warns on stderr when it runs as root; that says nothing of the package.
        (status=0
            lintian --fail-on error,warning --info "$deb" >"$deb.lintian" 2>/dev/null || status=$?
            echo "$status" >"$deb.lintian-status") &
    done
}

# check_lintian DEB: no error and no warning from lintian (its notes are
# shown); what lintian_start found, once it is done, or lintian now.
check_lintian() {
    local deb=$1 name out status=0
    name=$(basename "$deb")
    if [ -f "$deb.lintian" ]; then
        while [ ! -s "$deb.lintian-status" ]; do sleep 0.2; done
        out=$(cat "$deb.lintian")
        status=$(cat "$deb.lintian-status")
    else
        out=$(lintian --fail-on error,warning --info "$deb" 2>/dev/null) || status=$?
    fi
    if [ "$status" = 0 ] && ! grep -q '^[EW]: ' <<<"$out"; then
        pass "lintian $name" "no error and no warning${out:+ ($(grep -c '^[IPX]: ' <<<"$out") notes)}"
    else
        printf '%s\n' "$out"
        fail "lintian $name" "lintian finds errors or warnings"
    fi
}

# check_hardening DEB BUILT: hardening-check on its usr/bin/d88cut: PIE,
# stack protector, _FORTIFY_SOURCE, relro and immediate binding; BUILT is the
# unstripped d88cut of the build that made DEB. Control-flow protection
# (amd64, arm64): the project's code starts its functions with the landing
# instruction, and the program carries the marking wherever the C library's
# start files, linked into every program, carry it too; where they do not
# (Debian 12's), the linker can mark no program, and hardening-check (which
# knows only x86's marking) is asked for the rest.
check_hardening() {
    local deb=$1 built=$2 arch dir bin name crt marking objdump landing report status=0
    name=$(basename "$deb")
    arch=$(dpkg-deb -f "$deb" Architecture)
    dir=$(mktemp -d)
    dpkg-deb -x "$deb" "$dir"
    bin=$dir/usr/bin/d88cut
    local options=()
    case $arch in
        amd64) crt=/usr/lib/x86_64-linux-gnu/Scrt1.o marking='x86 feature: IBT, SHSTK'
            objdump=objdump landing='endbr64' ;;
        arm64) crt=/usr/aarch64-linux-gnu/lib/Scrt1.o marking='AArch64 feature: BTI, PAC'
            objdump=aarch64-linux-gnu-objdump landing='bti|paciasp' ;;
        *) crt="" marking="" ;;
    esac
    if [ "$arch" != amd64 ] || ! readelf -n "$crt" 2>/dev/null | grep -qF "$marking"; then
        options+=(--nocfprotection)
    fi
    report=$(hardening-check "${options[@]}" "$bin" 2>&1) || status=$?
    if [ "$status" = 0 ]; then
        pass "hardening $name" "$(sed -n 's/^ \([^:]*\): yes.*/\1/p' <<<"$report" | paste -sd ',' | sed 's/,/, /g')"
    else
        printf '%s\n' "$report"
        fail "hardening $name" "hardening-check finds a protection missing from usr/bin/d88cut"
    fi
    if [ -n "$marking" ]; then
        local first
        first=$("$objdump" -d --disassemble=main "$built" | sed -n '/<main>:/{n;p;q}' | cut -f3 | cut -d' ' -f1)
        if ! grep -qxE "$landing" <<<"$first"; then
            fail "control-flow $name" "main starts with ${first:-nothing}, not $landing: built without control-flow protection"
        elif readelf -n "$bin" | grep -qF "$marking"; then
            pass "control-flow $name" "built with control-flow protection (main starts with $first), and marked so ($marking)"
        elif ! readelf -n "$crt" | grep -qF "$marking"; then
            pass "control-flow $name" "built with control-flow protection (main starts with $first); unmarked, as the C library's start files lack $marking"
        else
            fail "control-flow $name" "usr/bin/d88cut lacks the marking $marking, which the start files carry"
        fi
    fi
    rm -rf "$dir"
}
