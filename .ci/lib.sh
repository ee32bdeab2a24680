# shellcheck shell=bash
# Helpers shared by the CI scripts; source it, do not run it.

section() { printf '\n== %s\n' "$*"; }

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

# Installs Debian packages, through sudo when not root.
apt_install() {
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}
