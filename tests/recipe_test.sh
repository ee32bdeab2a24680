#!/bin/sh
# Runs the README's many-images recipes, as they stand there, on three sample
# images each, and checks that every image got a folder of its own holding
# exactly the files cut from it (mksample names them and checks their bytes).
#   sh recipe_test.sh D88CUT MKSAMPLE README.md
set -eu

tool=$1
mksample=$2
readme=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
if [ -n "${D88CUT_TEST_LAUNCHER:-}" ]; then
    # Another machine's binaries, run through their launcher (test_support.h).
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$D88CUT_TEST_LAUNCHER" "$tool" >"$work/bin/d88cut"
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$D88CUT_TEST_LAUNCHER" "$mksample" >"$work/mksample"
    chmod +x "$work/bin/d88cut" "$work/mksample"
    mksample=$work/mksample
else
    ln -s "$tool" "$work/bin/d88cut"
fi
PATH=$work/bin:$PATH
export PATH
failures=0
file_count=$("$mksample" --names | wc -l)

# The shell block after the line <!-- recipe: NAME ... --> in the README.
recipe() {
    awk -v name="$1" '
        index($0, "<!-- recipe: " name " ") == 1 { found = 1; next }
        found && /^```sh$/ { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }
    ' "$readme"
}

# check NAME DIR IMAGE...: each IMAGE (relative to DIR) has its folder beside it.
check() {
    name=$1 dir=$2
    shift 2
    for image in "$@"; do
        folder=$dir/${image%.d88}
        count=$(find "$folder" -type f | wc -l)
        if [ "$count" -eq "$file_count" ] && "$mksample" --check "$folder" >/dev/null; then
            echo "PASS  $name: $image cut into ${image%.d88}/"
        else
            echo "FAIL  $name: $image: $folder holds $count files, or the wrong ones"
            failures=$((failures + 1))
        fi
    done
    # Nothing may land in the folder the recipe ran in.
    for file in $("$mksample" --names); do
        if [ -e "$dir/$file" ]; then
            echo "FAIL  $name: $file was cut into the folder the recipe ran in"
            failures=$((failures + 1))
        fi
    done
}

# run NAME IMAGE...: makes the images under a fresh folder, runs the recipe there.
run() {
    name=$1
    shift
    script=$(recipe "$name")
    if [ -z "$script" ]; then
        echo "FAIL  $name: no recipe of that name in $readme"
        failures=$((failures + 1))
        return
    fi
    dir=$work/$name
    for image in "$@"; do
        mkdir -p "$dir/$(dirname -- "$image")"
        "$mksample" "$dir/$image"
    done
    if ! (cd "$dir" && sh -c "$script") >"$work/$name.log" 2>&1; then
        echo "FAIL  $name: the recipe failed"
        cat "$work/$name.log"
        failures=$((failures + 1))
    fi
    check "$name" "$dir" "$@"
}

run loop one.d88 "two words.d88" -three.d88
run parallel one.d88 "sub dir/two.d88" deep/er/three.d88

[ "$failures" -eq 0 ]
