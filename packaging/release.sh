#!/usr/bin/env bash
# Makes every release asset into dist/, the same bytes from any clone of a
# commit: the .deb and .tar.gz for amd64, arm64 and armhf, the Windows zip,
# the browser page as index.html, and SHA256SUMS over them all.
#
#   bash packaging/release.sh        (on Debian amd64; the README lists the tools)
#
# Every stamp is the last commit's time (SOURCE_DATE_EPOCH); the compilers
# keep build paths out (CMakeLists.txt), the PE header has no link time
# (cmake/mingw-w64-x86_64.cmake). The archives take whatever the builds
# install, in name order, owned by root, with the commit's time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$root/dist

# Sorting, the zip's local times and the modes of new folders do not depend
# on who runs this.
export LC_ALL=C TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "warning: the tree has changes not committed: dist/ will not be its commit's release" >&2
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

say() { printf '\n== %s\n' "$*"; }

# value BUILD NAME: a variable of the package configuration cpack reads.
value() { sed -n "s/^set($2 \"\(.*\)\")$/\1/p" "$1/CPackConfig.cmake"; }

# build PRESET: configured afresh, so that no cache of an earlier build
# changes what comes out.
build()
{
    say "build: $1"
    cmake --preset "$1" --fresh >/dev/null
    cmake --build --preset "$1" -j"$jobs"
}

# stage BUILD COMPONENT NAME [--strip]: what the build installs for
# COMPONENT, under a folder NAME, stripped when cpack strips it; prints the
# staging folder.
stage()
{
    local where=$1/release-stage
    rm -rf "$where"
    mkdir -p "$where"
    cmake --install "$1" --component "$2" --prefix "$where/$3" "${@:4}" >/dev/null
    echo "$where"
}

# The page is built with its zip library from the pinned lock file.
if [ ! -f web/node_modules/fflate/umd/index.js ]; then
    say "the page's zip library: npm ci"
    (cd web && npm ci --omit=dev --no-audit --no-fund)
fi

for preset in release arm64 armhf windows web; do
    build "$preset"
done

rm -rf "$dist"
mkdir "$dist"

# --- the Linux packages --------------------------------------------------------
for preset in release arm64 armhf; do
    dir=build-$preset
    say "packages: $dir"
    # The .deb as cpack makes it: its members in name order, owned by root,
    # with SOURCE_DATE_EPOCH as their time.
    rm -f "$dir"/*.deb
    (cd "$dir" && cpack -G DEB >/dev/null)
    cp "$dir"/"$(value "$dir" CPACK_PACKAGE_NAME)"_*.deb "$dist/"
    # The tarball holds the component cpack's TGZ holds, under the same
    # name; tar here, as cpack stores the members in the order the file
    # system lists them.
    name=$(value "$dir" CPACK_PACKAGE_FILE_NAME)
    staged=$(stage "$dir" d88cut "$name" --strip)
    (cd "$staged" && find "$name" -mindepth 1 | sort |
        tar --no-recursion --format=gnu --owner=root:0 --group=root:0 \
            --mtime="@$SOURCE_DATE_EPOCH" --mode=u=rwX,go=rX -T - -cf -) |
        gzip -n -9 >"$dist/$name.tar.gz"
done

# --- the Windows zip -------------------------------------------------------------
say "the Windows zip"
name=$(value build-windows CPACK_PACKAGE_FILE_NAME)
staged=$(stage build-windows windows-zip "$name")
# The .exe comes stripped from its link (CMakeLists.txt). Files only, as
# cpack's zip has them; DOS times are local times, in UTC here.
find "$staged" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$staged" && find "$name" -type f | sort | zip -q -X -D -9 "$dist/$name.zip" -@)

# --- the page, and the checksums ----------------------------------------------------
cp build-web/site/index.html "$dist/index.html"
(cd "$dist" && sha256sum -- * >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)

say "dist/ (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, $(git -C "$root" log -1 --format=%h))"
(cd "$dist" && for f in *; do
    printf '%-34s %8s  %s\n' "$f" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)"
done)
