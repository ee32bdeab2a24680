#!/usr/bin/env bash
# The release, made twice and compared: packaging/release.sh in two clones
# of this checkout's commit, in folders of different names, one after the
# other, under a different time zone, umask and locale. Any difference fails
# the run, with diffoscope's account of the first differing file. Then
# SHA256SUMS is checked with sha256sum -c, no asset may hold a build path,
# and the whole test suite runs against the arm64 and armhf builds of the
# first clone under qemu-user, its binaries the ones in the packages.
#
#   bash .ci/release.sh        (from the project root)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=.ci/lib.sh
source .ci/lib.sh
started=$SECONDS

# --- tools -------------------------------------------------------------------
want_installed git cmake make g++ dpkg-dev libgtest-dev zip unzip mandoc perl \
    g++-aarch64-linux-gnu libc6-dev-arm64-cross g++-arm-linux-gnueabihf libc6-dev-armhf-cross \
    qemu-user g++-mingw-w64-x86-64 emscripten
# Node.js may come from elsewhere than Debian, with npm inside it.
want_command node nodejs
want_command npm npm
want_command diffoscope diffoscope-minimal
install_wanted

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse HEAD)

# --- two builds --------------------------------------------------------------------
# clone DIR: a clean clone of this checkout at its commit.
clone()
{
    git clone -q --no-checkout "$PWD" "$1"
    git -C "$1" checkout -q --detach "$commit"
}
first=$work/first
second=$work/elsewhere/second-clone
clone "$first"
clone "$second"

# release NUMBER DIR TZ UMASK LOCALE
release()
{
    section "release $1 in $2 (TZ=$3, umask $4, LC_ALL=$5)"
    local begun=$SECONDS
    (cd "$2" && umask "$4" && TZ=$3 LC_ALL=$5 bash packaging/release.sh)
    echo "release $1: packaging/release.sh took $((SECONDS - begun)) s"
}
release 1 "$first" UTC0 022 C.UTF-8
release 2 "$second" JST-9 077 C

section "the two dist/ folders"
a=$first/dist
b=$second/dist
# names DIR: the files of DIR, one a line, in name order.
names() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort; }
mapfile -t assets < <(names "$a")
if [ "$(names "$a")" != "$(names "$b")" ]; then
    diff <(names "$a") <(names "$b") || true
    fail same-files "the two dist/ folders hold different files"
fi
# SHA256SUMS last: it differs whenever another file does, and says less.
differing=()
for f in $(names "$a" | grep -vx SHA256SUMS) SHA256SUMS; do
    [ -f "$b/$f" ] && cmp -s "$a/$f" "$b/$f" || differing+=("$f")
done
if ((${#differing[@]})); then
    fail same-bytes "differing: ${differing[*]}; diffoscope on ${differing[0]}:"
    diffoscope --no-progress --text-color=never "$a/${differing[0]}" "$b/${differing[0]}" || true
else
    pass same-bytes "the two builds wrote the same ${#assets[@]} files, byte for byte"
fi
printf '%-34s %8s  %-64s  %s\n' asset bytes SHA-256 "both builds"
for f in "${assets[@]}"; do
    sum=$(sha256sum "$a/$f" | cut -d' ' -f1)
    other=$(sha256sum "$b/$f" 2>/dev/null | cut -d' ' -f1)
    printf '%-34s %8s  %s  %s\n' "$f" "$(stat -c %s "$a/$f")" "$sum" \
        "$([ "$sum" = "$other" ] && echo same || echo DIFFERENT)"
done

if (cd "$a" && sha256sum --strict -c SHA256SUMS) &&
   [ "$(cut -c67- "$a/SHA256SUMS")" = "$(names "$a" | grep -vx SHA256SUMS)" ]; then
    pass checksums "sha256sum -c SHA256SUMS: every other file of dist/ is listed and matches"
else
    fail checksums "SHA256SUMS does not list and match every other file of dist/"
fi

# The archives hold what cpack's would, member for member (cpack lists them
# in the file system's order, so release.sh packs them itself).
same_members=yes
for dir in build-release build-arm64 build-armhf build-windows; do
    generator=TGZ list=(tar -tzf) suffix=.tar.gz
    if [ "$dir" = build-windows ]; then generator=ZIP list=(unzip -Z1) suffix=.zip; fi
    (cd "$first/$dir" && cpack -G "$generator" >/dev/null)
    name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$first/$dir/CPackConfig.cmake")
    if ! diff <("${list[@]}" "$first/$dir/$name$suffix" | sort) <("${list[@]}" "$a/$name$suffix" | sort); then
        same_members=no
        echo "$name$suffix: the members above differ from cpack's"
    fi
done
if [ "$same_members" = yes ]; then
    pass members "each .tar.gz and the zip hold exactly the members of cpack's archive of the same build"
else
    fail members "an archive does not hold what cpack's holds"
fi

# What every archive holds, unpacked, and the page: none may name a folder
# of either build.
unpacked=$work/unpacked
mkdir "$unpacked"
for f in "$a"/*; do
    case $f in
        *.deb) dpkg-deb -x "$f" "$unpacked/$(basename "$f")" ;;
        *.tar.gz) mkdir "$unpacked/$(basename "$f")" && tar -xzf "$f" -C "$unpacked/$(basename "$f")" ;;
        *.zip) unzip -q "$f" -d "$unpacked/$(basename "$f")" ;;
        *) cp "$f" "$unpacked/" ;;
    esac
done
if grep -rlaF -e "$first" -e "$second" -e "$work" "$unpacked"; then
    fail no-build-path "the files above name a build folder"
else
    pass no-build-path "no unpacked file names a build folder"
fi

# --- the ARM test suites under qemu-user -------------------------------------------
# The cross C libraries come without iconv's modules, which the terminal
# tests need; they are taken from the target's own libc6, not installed.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
apt_options=(-qq -o APT::Architectures::=amd64 -o APT::Architectures::=arm64
    -o APT::Architectures::=armhf -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o APT::Sandbox::User="$(id -un)")
apt-get "${apt_options[@]}" update
(cd "$apt_dir" && apt-get "${apt_options[@]}" download libc6:arm64 libc6:armhf 2>/dev/null)

summaries=()
for arch in arm64 armhf; do
    section "the whole test suite against the $arch build, under qemu-user"
    mkdir "$apt_dir/$arch"
    dpkg-deb -x "$apt_dir"/libc6_*_"$arch".deb "$apt_dir/$arch"
    gconv=$(find "$apt_dir/$arch" -type d -name gconv | head -n 1)
    log=$work/ctest-$arch.log
    status=0
    # The build that made the packages, with its tests added: the tool is
    # not built again.
    (cd "$first" && cmake --preset "$arch-tests" >/dev/null &&
        cmake --build --preset "$arch-tests" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null &&
        GCONV_PATH=$gconv ctest --preset "$arch-tests" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}") >"$log" 2>&1 || status=$?
    grep -E '\*\*\*|tests passed|^The following|^[[:space:]]+[0-9]+ - ' "$log" || tail -n 30 "$log"
    summary=$(grep -E 'tests passed' "$log" || echo "no summary")
    # The binary tested is the one shipped: stripped, it is the .deb's.
    strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$first/build-$arch/CMakeCache.txt")
    "$strip" -o "$work/d88cut-$arch" "$first/build-$arch/d88cut"
    if cmp -s "$work/d88cut-$arch" "$unpacked/d88cut_"*"_$arch.deb/usr/bin/d88cut"; then
        pass "$arch-binary" "the tested d88cut, stripped, is the one in the $arch .deb"
    else
        fail "$arch-binary" "the tested d88cut is not the one in the $arch .deb"
    fi
    if [ "$status" = 0 ]; then
        pass "$arch-suite" "$summary"
    else
        fail "$arch-suite" "$summary"
    fi
    summaries+=("$arch: $summary")
done

section "the ARM suites under qemu-user"
printf '  %s\n' "${summaries[@]}"
echo ".ci/release.sh took $((SECONDS - started)) s"
checks_done
