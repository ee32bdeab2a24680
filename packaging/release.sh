#!/usr/bin/env bash
# Makes every release asset into dist/, the same bytes from any clone of a
# commit: the .deb and .tar.gz for amd64, arm64 and armhf, the Windows zip,
# the browser page as index.html, and SHA256SUMS over them all.
#
#   bash packaging/release.sh        (on Debian amd64; the README lists the tools)
#
# Every stamp is SOURCE_DATE_EPOCH, the last commit's time unless the caller
# sets it; the compilers keep build paths out (CMakeLists.txt), the PE header
# has no link time (cmake/mingw-w64-x86_64.cmake). The archives take whatever
# the builds install, in name order, owned by root, with that time.
#
# The release depends on its commit alone: the builds run with the system's
# tools (PATH is /usr/sbin:/usr/bin:/sbin:/bin) and the project's flags, never
# the caller's compilers, flags or search paths (CC, CXXFLAGS, LDFLAGS, CMAKE_*
# and the like are left out). Every tool it uses must be there and succeed: a
# missing or failing one stops it with the reason, and dist/ is written only
# when every asset is made.
set -euo pipefail
shopt -s inherit_errexit

# --- the environment -------------------------------------------------------------
# The script runs again under env -i in a bash that reads no startup file, so
# that nothing of the caller's shell (a BASH_ENV, functions, variables) is in
# it: only the variables below, the system's PATH, and what this first pass
# found (the number of jobs, npm). Builtins only until then: a function of
# the caller's may stand in for any command.
if [[ ${D88CUT_RELEASE_PASS:-} != clean ]]; then
    kept=(D88CUT_RELEASE_PASS=clean PATH=/usr/sbin:/usr/bin:/sbin:/bin
        "D88CUT_RELEASE_JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-}")
    # npm may come from elsewhere than Debian; it only fetches the packages
    # that web/package-lock.json names, by their checksums.
    kept+=("D88CUT_RELEASE_NPM=$(builtin type -P npm || builtin echo)")
    left_out=()
    for name in $(builtin compgen -e); do
        case $name in
            HOME | USER | LOGNAME | TERM | SOURCE_DATE_EPOCH | \
                http_proxy | https_proxy | no_proxy | HTTP_PROXY | HTTPS_PROXY | NO_PROXY | \
                npm_config_* | NPM_CONFIG_* | NODE_EXTRA_CA_CERTS)
                kept+=("$name=${!name}") ;;
            CMAKE_BUILD_PARALLEL_LEVEL | D88CUT_RELEASE_*) ;;
            CC | CXX | CPP | *FLAGS | LDLIBS | *_PATH | CPATH | GCC_* | \
                CMAKE_* | DESTDIR | EM_* | EMCC_* | NODE_* | MAKE* | LD_* | DEB_* | BASH_ENV | ENV)
                left_out+=("$name") ;;
        esac
    done
    if ((${#left_out[@]})); then
        builtin echo "release.sh: the builds leave out the caller's ${left_out[*]}" >&2
    fi
    builtin exec /usr/bin/env -i "${kept[@]}" /bin/bash --noprofile --norc "$0" "$@"
fi
here=$(dirname "$0")
cd "$here/.."
root=$PWD
dist=$root/dist
staging=$root/build-dist
jobs=${D88CUT_RELEASE_JOBS:-$(nproc)}
npm=$D88CUT_RELEASE_NPM
unset D88CUT_RELEASE_PASS D88CUT_RELEASE_JOBS D88CUT_RELEASE_NPM

# Sorting, the zip's local times and the modes of new folders do not depend
# on who runs this.
export LC_ALL=C TZ=UTC
umask 022

say() { printf '\n== %s\n' "$*"; }
die() {
    echo "release.sh: $*; no release made" >&2
    exit 1
}

# --- the tools -----------------------------------------------------------------------
# Each command and the Debian package that has it.
tools=(git:git cmake:cmake cpack:cmake make:make g++:g++ gzip:gzip tar:tar zip:zip
    sha256sum:coreutils file:file dpkg:dpkg dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev
    aarch64-linux-gnu-g++:g++-aarch64-linux-gnu aarch64-linux-gnu-objdump:binutils-aarch64-linux-gnu
    arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf arm-linux-gnueabihf-objdump:binutils-arm-linux-gnueabihf
    x86_64-w64-mingw32-g++:g++-mingw-w64-x86-64 x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64
    perl:perl emcc:emscripten node:nodejs)
missing=()
for tool in "${tools[@]}"; do
    path=$(command -v "${tool%%:*}") && [ -f "$path" ] && [ -x "$path" ] ||
        missing+=("${tool%%:*} (apt-get install ${tool#*:})")
done
[ -n "$npm" ] && [ -f "$npm" ] && [ -x "$npm" ] || missing+=("npm (apt-get install npm)")
((${#missing[@]} == 0)) || die "missing: ${missing[*]}"

# run WHAT COMMAND...: COMMAND with its output kept; on failure the output
# is shown and the release stops, naming WHAT.
run()
{
    local what=$1 log
    shift
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        rm -f "$log"
        die "$what failed"
    fi
    rm -f "$log"
}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
changes=$(git -C "$root" status --porcelain --untracked-files=no)
if [ -n "$changes" ]; then
    echo "warning: the tree has changes not committed: dist/ will not be its commit's release" >&2
fi
rm -rf "$dist" "$staging"
mkdir "$staging"

# value BUILD NAME: a variable of the package configuration cpack reads.
value() { sed -n "s/^set($2 \"\(.*\)\")$/\1/p" "$1/CPackConfig.cmake"; }

# build PRESET [OPTION...]: configured afresh, so that no cache of an earlier
# build changes what comes out.
build()
{
    say "build: $1"
    run "configuring the preset $1" cmake --preset "$1" --fresh "${@:2}"
    cmake --build --preset "$1" -j"$jobs"
}

# stage BUILD COMPONENT NAME [--strip]: what the build installs for
# COMPONENT, under a folder NAME of BUILD/release-stage, stripped when cpack
# strips it. Not in a command substitution: a failed install stops the release.
stage()
{
    local where=$1/release-stage
    rm -rf "$where"
    mkdir -p "$where"
    run "installing $2 from $1" cmake --install "$1" --component "$2" --prefix "$where/$3" "${@:4}"
}

# --- the Linux packages --------------------------------------------------------
for preset in release arm64 armhf; do
    build "$preset"
    dir=build-$preset
    say "packages: $dir"
    # The .deb as cpack makes it: its members in name order, owned by root,
    # with SOURCE_DATE_EPOCH as their time.
    rm -f "$dir"/*.deb
    (cd "$dir" && run "cpack -G DEB in $dir" cpack -G DEB)
    package=$(value "$dir" CPACK_PACKAGE_NAME)
    deb=$(echo "$dir/${package}"_*.deb)
    [ -f "$deb" ] || die "cpack made no .deb in $dir"
    # Every package needs the C library; a .deb that names none lacks a step.
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *libc6* ]] || die "${deb##*/} names no dependency on libc6 (Depends: $depends)"
    cp "$deb" "$staging/"
    # The tarball holds the component cpack's TGZ holds, under the same
    # name; tar here, as cpack stores the members in the order the file
    # system lists them.
    name=$(value "$dir" CPACK_PACKAGE_FILE_NAME)
    stage "$dir" d88cut "$name" --strip
    staged=$dir/release-stage
    (cd "$staged" && find "$name" -mindepth 1 | sort |
        tar --no-recursion --format=gnu --owner=root:0 --group=root:0 \
            --mtime="@$SOURCE_DATE_EPOCH" --mode=u=rwX,go=rX -T - -cf -) |
        gzip -n -9 >"$staging/$name.tar.gz"
done

# --- the Windows zip -------------------------------------------------------------
build windows
say "the Windows zip"
name=$(value build-windows CPACK_PACKAGE_FILE_NAME)
stage build-windows windows-zip "$name"
staged=build-windows/release-stage
# The .exe comes stripped from its link (CMakeLists.txt). Files only, as
# cpack's zip has them; DOS times are local times, in UTC here.
find "$staged" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$staged" && find "$name" -type f | sort | zip -q -X -D -9 "$staging/$name.zip" -@)

# --- the page, and the checksums ----------------------------------------------------
# The page's zip library from the lock file alone, every time, in a folder
# of its own: the checkout's web/node_modules, with its test tools, is left
# as it is.
say "the page's zip library: npm ci"
modules=$root/build-web-modules
rm -rf "$modules"
mkdir "$modules"
cp web/package.json web/package-lock.json "$modules/"
(cd "$modules" && run "npm ci" env PATH="${npm%/*}:$PATH" "$npm" ci --omit=dev --no-audit --no-fund)
build web -DD88CUT_WEB_MODULES="$modules/node_modules"
cp build-web/site/index.html "$staging/index.html"
(cd "$staging" && sha256sum -- * >SHA256SUMS)
mv "$staging" "$dist"

commit=$(git -C "$root" log -1 --format=%h)
say "dist/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, $commit)"
(cd "$dist" && for f in *; do
    size=$(stat -c %s "$f")
    sum=$(sha256sum "$f")
    printf '%-34s %8s  %s\n' "$f" "$size" "${sum%% *}"
done)
