#!/usr/bin/env bash
# The release, made twice and compared: packaging/release.sh in two clones
# of this checkout's commit, in folders of different names, at once, under a
# different time zone, umask and locale, the second with other compilers,
# flags and tools in the caller's environment, which must not reach it. Any
# difference fails the run, with diffoscope's account of the first differing
# file. Then SHA256SUMS is checked with sha256sum -c, no asset may hold a
# build path, and lintian and hardening-check judge every .deb. Beside the
# releases, in a third clone, the whole test suite runs against arm64 and
# armhf builds under qemu-user, their binaries byte for byte the ones in the
# packages; and in a fourth, the release must stop, with no dist/, when a
# packaging tool is missing and when any tool it runs fails.
#
#   release_check.sh SOURCE     (the test of cmake --workflow --preset release-checks)
set -euo pipefail
cd "$1"
# shellcheck source=tests/checks.sh
source tests/checks.sh
# shellcheck source=tests/package/deb_checks.sh
source tests/package/deb_checks.sh
started=$SECONDS
needs git cmake make g++ dpkg-shlibdeps zip unzip perl aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++ \
    qemu-aarch64 qemu-arm x86_64-w64-mingw32-g++ emcc file unshare node npm diffoscope lintian \
    hardening-check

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

# The two releases share the machine.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
half=$(((jobs + 1) / 2))

# A caller's environment that would change every build, were it let in:
# another compiler, flags, a build type, a generator, a toolchain, an install
# folder, a compiler named g++ first in PATH that cannot compile, and shell
# functions that stand in for the commands the release runs (from a BASH_ENV
# file, and exported).
decoy=$work/decoy
mkdir -p "$decoy/bin"
# shellcheck disable=SC2016 # $0 is the decoy's own
printf '#!/bin/sh\necho "a compiler of the caller ran: $0" >&2\nexit 1\n' >"$decoy/bin/g++"
chmod +x "$decoy/bin/g++"
for tool in c++ cc gcc cmake; do ln -s g++ "$decoy/bin/$tool"; done
for tool in rm find sort mkdir cp mv cmake tar gzip sha256sum; do
    printf '%s() { echo "a function of the caller ran: %s" >&2; return 1; }\n' "$tool" "$tool"
done >"$decoy/bash_env"
hostile_env=(CC=clang CXX=clang++ CFLAGS="-O0 -fno-inline" CXXFLAGS="-O0 -fno-inline -DNDEBUG"
    CPPFLAGS=-DD88CUT_CALLER=1 LDFLAGS="-Wl,--build-id=none -Wl,-z,norelro" LDLIBS=-lm
    CMAKE_BUILD_TYPE=Debug CMAKE_GENERATOR=Ninja CMAKE_TOOLCHAIN_FILE="$decoy/none.cmake"
    CMAKE_CXX_COMPILER_LAUNCHER=false DESTDIR="$decoy/destdir" EMCC_CFLAGS=-O0
    BASH_ENV="$decoy/bash_env" "BASH_FUNC_touch%%=() { echo 'a function of the caller ran: touch' >&2; return 1; }"
    PATH="$decoy/bin:$PATH")

# release NUMBER DIR TZ UMASK LOCALE [VARIABLE=VALUE...]: in the background,
# its output kept in DIR.log.
release()
{
    local number=$1 dir=$2 zone=$3 mask=$4 locale=$5
    shift 5
    (cd "$dir" && umask "$mask" &&
        begun=$SECONDS &&
        env TZ="$zone" LC_ALL="$locale" CMAKE_BUILD_PARALLEL_LEVEL="$half" "$@" bash packaging/release.sh &&
        echo "release $number: packaging/release.sh took $((SECONDS - begun)) s") >"$dir.log" 2>&1
}

third=$work/third
clone "$third"

# --- the ARM test suites under qemu-user, started -----------------------------------
# The cross C libraries come without iconv's modules, which the terminal
# tests need; they are taken from the target's own libc6, not installed.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
apt_options=(-qq -o APT::Architectures::=amd64 -o APT::Architectures::=arm64
    -o APT::Architectures::=armhf -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o APT::Sandbox::User="$(id -un)")
apt-get "${apt_options[@]}" update
(cd "$apt_dir" && apt-get "${apt_options[@]}" download libc6:arm64 libc6:armhf 2>/dev/null)

# Both suites start now, beside the releases, in a third clone: its builds
# of the tool are checked below to be byte for byte those in the packages.
section "the whole test suite against the arm64 and armhf builds, under qemu-user (started)"
suite_pids=()
for arch in arm64 armhf; do
    mkdir "$apt_dir/$arch"
    dpkg-deb -x "$apt_dir"/libc6_*_"$arch".deb "$apt_dir/$arch"
    gconv=$(find "$apt_dir/$arch" -type d -name gconv | head -n 1)
    (cd "$third" && cmake --preset "$arch-tests" >/dev/null &&
        cmake --build --preset "$arch-tests" -j"$half" >/dev/null &&
        GCONV_PATH=$gconv ctest --preset "$arch-tests" -j"$half") >"$work/ctest-$arch.log" 2>&1 &
    suite_pids+=($!)
done

# --- releases that lack a tool, or whose tool fails -----------------------------------
# In a fourth clone, one case after another, each in a mount namespace of
# its own: a dpkg-shlibdeps that is missing (not executable), then each tool
# in turn replaced by a stand-in that fails, in the order the release first
# runs them (so that each case builds little more than the one before).
fourth=$work/fourth
clone "$fourth"
failing_tools=(git cmake cpack dpkg-shlibdeps dpkg-deb find sort tar gzip touch zip npm sha256sum)
stand_in=$work/stand-in
# It leaves its name in a file as well: a tool that runs it (cpack runs
# dpkg-shlibdeps) may not show its words.
printf '#!/bin/sh\necho "stand-in for ${0##*/} ran, and fails" >&2\necho "${0##*/}" >>"%s"\nexit 1\n' \
    "$stand_in.ran" >"$stand_in"
chmod +x "$stand_in"
if [ "$(id -u)" = 0 ]; then namespace=(unshare --mount); else namespace=(unshare --user --map-root-user --mount); fi
tool_cases=no
if "${namespace[@]}" true 2>/dev/null; then
    tool_cases=yes
    # shellcheck disable=SC2016 # the script's own $1, $2 and $3
    (cd "$fourth" && CMAKE_BUILD_PARALLEL_LEVEL=2 bash -c '
        dir=$1 stand_in=$2
        shift 2
        case_in() { # NAME TARGET REPLACEMENT
            '"${namespace[*]}"' bash -c "mount --bind \"\$2\" \"\$1\" && exec bash packaging/release.sh" \
                case "$2" "$3" >"$dir.$1.log" 2>&1
            echo $? >"$dir.$1.status"
            if [ -e dist ]; then echo "left a dist/ folder" >>"$dir.$1.status"; fi
        }
        case_in missing "$(PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v dpkg-shlibdeps)" /dev/null
        # npm is the one tool the release takes from the caller'"'"'s PATH.
        for tool in "$@"; do
            target=$(command -v "$tool")
            [ "$tool" = npm ] || target=$(PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v "$tool")
            case_in "failing-$tool" "$target" "$stand_in"
        done
    ' tool-cases "$fourth" "$stand_in" "${failing_tools[@]}") &
    tools_pid=$!
fi

section "releases 1 and 2, at once"
release 1 "$first" UTC0 022 C.UTF-8 &
release_pids=($!)
release 2 "$second" JST-9 077 C "${hostile_env[@]}" &
release_pids+=($!)
for number in 1 2; do
    dir=$first
    [ "$number" = 1 ] || dir=$second
    if wait "${release_pids[number - 1]}"; then
        tail -n 12 "$dir.log"
        pass "release-$number" "$(tail -n 1 "$dir.log")"
    else
        tail -n 40 "$dir.log"
        fail "release-$number" "packaging/release.sh failed"
    fi
done
said=$(grep -m1 "the builds leave out the caller's" "$second.log" || true)
unsaid=()
for name in CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS LDLIBS CMAKE_BUILD_TYPE CMAKE_GENERATOR \
    CMAKE_TOOLCHAIN_FILE CMAKE_CXX_COMPILER_LAUNCHER DESTDIR EMCC_CFLAGS; do
    grep -qw -- "$name" <<<"$said" || unsaid+=("$name")
done
if grep -q 'a function of the caller ran' "$second.log"; then
    fail caller-functions "a shell function of the caller's ran in release 2: $(grep -m1 'a function of the caller ran' "$second.log")"
else
    pass caller-functions "no shell function of the caller's (from BASH_ENV, or exported) ran in release 2"
fi
if grep -q 'a compiler of the caller ran' "$second.log"; then
    fail caller-env "a compiler from the caller's PATH ran in release 2"
elif ((${#unsaid[@]})); then
    fail caller-env "release 2 did not say it left out ${unsaid[*]}"
else
    pass caller-env "release 2 left out the caller's compilers, flags and PATH, and said so: $(grep -m1 'leave out' "$second.log" | sed 's/.*leave out //')"
fi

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

# --- what Debian asks of the packages ---------------------------------------------
section "lintian and hardening-check on every .deb of dist/"
# Beside dist/, so that its files stay the release's.
mkdir "$work/lint"
cp "$a"/*.deb "$work/lint/"
lintian_start "$work/lint"/*.deb
for deb in "$work/lint"/*.deb; do
    arch=$(dpkg-deb -f "$deb" Architecture)
    dir=build-$arch
    [ "$arch" != amd64 ] || dir=build-release
    check_lintian "$deb"
    check_hardening "$deb" "$first/$dir/d88cut"
done

# --- the releases that lack a tool, or whose tool fails ----------------------------
section "a release without dpkg-shlibdeps, and with each tool failing in turn"
if [ "$tool_cases" = yes ]; then
    wait "$tools_pid" || true
    for case in missing "${failing_tools[@]/#/failing-}"; do
        log=$fourth.$case.log
        status=$(head -n 1 "$fourth.$case.status" 2>/dev/null || echo none)
        last=$(tail -n 1 "$log" 2>/dev/null || true)
        if [ "$status" = 0 ] || [ "$status" = none ]; then
            tail -n 5 "$log" 2>/dev/null || true
            fail "$case-tool" "packaging/release.sh gave status $status"
        elif [ "$case" = missing ] && ! grep -q "release.sh: missing: dpkg-shlibdeps.*; no release made" <<<"$last"; then
            fail "$case-tool" "packaging/release.sh stopped (status $status), but did not say dpkg-shlibdeps is missing: $last"
        elif [ "$case" != missing ] && ! grep -qx -- "${case#failing-}" "$stand_in.ran"; then
            tail -n 5 "$log"
            fail "$case-tool" "packaging/release.sh stopped (status $status) before it ran ${case#failing-}"
        elif grep -q dist "$fourth.$case.status"; then
            fail "$case-tool" "packaging/release.sh stopped but left a dist/ folder"
        else
            pass "$case-tool" "packaging/release.sh stops with status $status and writes no dist/: $last"
        fi
    done
else
    skip tool-cases "no mount namespace here (${namespace[*]} fails), in which to take a tool away"
fi

# --- the ARM test suites under qemu-user -------------------------------------------
summaries=()
for arch in arm64 armhf; do
    section "the whole test suite against the $arch build, under qemu-user"
    log=$work/ctest-$arch.log
    status=0
    wait "${suite_pids[0]}" || status=$?
    suite_pids=("${suite_pids[@]:1}")
    grep -E '\*\*\*|tests passed|^The following|^[[:space:]]+[0-9]+ - ' "$log" || tail -n 30 "$log"
    summary=$(grep -E 'tests passed' "$log" || echo "no summary")
    # The binary tested is the one shipped: stripped, it is the .deb's.
    strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$third/build-$arch/CMakeCache.txt")
    "$strip" -o "$work/d88cut-$arch" "$third/build-$arch/d88cut"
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
echo "release_check.sh took $((SECONDS - started)) s"
checks_done
