#!/usr/bin/env bash
# A run of d88cut on a disk B then a disk A with every system call failed in
# turn: each call that the run makes from the image's open on, at each of its
# occurrences, fails with each of the errors a system gives in life (strace
# -e inject); each run that removed a partial file runs once more with that
# removal failed too. The calls that learn a file's identity fail once more
# in a run whose PROG is a second name (a hard link) of the image, which must
# be refused, not written on a guess. A run is wrong when it
#   - does not end within the time given (a hang),
#   - changes the image,
#   - leaves an output that is not exact (an empty one only where a message
#     names it: refused before a byte was written, or emptied but not removed),
#   - exits 0 when something failed (an interrupted read, or write of an
#     output file, is asked again, so EINTR there must give the healthy run),
#   - exits 1 without a message naming what failed, unless standard error
#     was what failed, or with a file missing that no message explains,
#   - exits with any other status.
#
#   tests/every_call.sh D88CUT MKIMAGE64 MKSAMPLE
#                                  (prints the count of runs and of wrong ones)
#
# JOBS (default 4) runs that many at once; TIME_LIMIT (default 10) is the
# seconds one run may take.
set -euo pipefail

tool=$(realpath "$1")
mkimage=$(realpath "$2")
mksample=$(realpath "$3")
jobs=${JOBS:-4}
limit=${TIME_LIMIT:-10}
command -v strace >/dev/null || { echo "every_call.sh: strace is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$mkimage" --ba "$work/image.orig" >/dev/null
# The files cut from disk A, one a line, as the tests' image builder names them.
"$mksample" --names >"$work/names"
# The calls that can fail under a run, by the names strace gives them.
calls_of_interest=" openat open creat newfstatat fstat stat lstat statx pread64 read readv preadv \
lseek ftruncate write writev close unlink unlinkat fcntl ioctl "
errors=(EIO ENOSPC EACCES EMFILE EPERM EINTR)

# The healthy run, traced: what every run is judged against, and the calls
# after the image's open, counted per name with how many came before it.
mkdir "$work/healthy"
(cd "$work/healthy" && strace -qq -o ../healthy.trace -e signal=none "$tool" ../image.orig \
    >../healthy.out 2>../healthy.err) || { echo "every_call.sh: the healthy run failed" >&2; exit 2; }
awk -v interest="$calls_of_interest" '
    { name = $0; sub(/\(.*/, "", name) }
    !opened && /image\.orig"/ && name ~ /^(openat|open)$/ { opened = 1 }
    index(interest, " " name " ") == 0 { next }
    { if (opened) after[name]++; else before[name]++ }
    END { for (n in after) printf "%s %d %d\n", n, before[n] + 0, after[n] }' \
    "$work/healthy.trace" | sort >"$work/plan"

export tool limit work
# judge DIR WHAT: prints "WRONG WHAT: reason" for a wrong run, nothing else.
judge()
{
    local dir=$1 what=$2 status err injected_fd="" asked_again=0 name f linked=0 names
    mapfile -t names <"$work/names"
    [[ -e $dir/linked ]] && linked=1
    status=$(cat "$dir/status")
    err="$dir/err"
    if grep -q 'INJECTED' "$dir/trace"; then
        injected_fd=$(grep -m1 'INJECTED' "$dir/trace" | sed -n 's/^write(\([0-9]*\),.*/\1/p')
        grep -m1 'INJECTED' "$dir/trace" | grep -qE '^(pread64|read|readv|preadv)\(.*EINTR' &&
            asked_again=1
        # Standard output and error go through the C library, which does not
        # ask again; an output file's write does.
        grep -m1 'INJECTED' "$dir/trace" | grep -qE '^write\([0-9]+,.*EINTR' &&
            [[ $injected_fd != 1 && $injected_fd != 2 ]] && asked_again=1
    else
        asked_again=1 # nothing failed: the healthy run
    fi
    if [[ $status == 124 ]]; then echo "WRONG $what: no end within ${limit}s"; return; fi
    cmp -s "$dir/image.d88" "$work/image.orig" || { echo "WRONG $what: the image changed"; return; }
    if ((linked)); then
        [[ $status == 1 ]] || { echo "WRONG $what: status $status with the image as PROG"; return; }
        # PROG is the image, which was checked above.
        rm "$dir/out/PROG"
        cp "$work/healthy/PROG" "$dir/out/PROG"
        asked_again=0
    fi
    for name in "${names[@]}"; do
        f="$dir/out/$name"
        [[ -e $f || -L $f ]] || continue
        cmp -s "$f" "$work/healthy/$name" && continue
        if [[ ! -s $f ]] && grep -qaE "^cannot (write|remove) $name: " "$err"; then continue; fi
        echo "WRONG $what: $name is not exact"; return
    done
    if ((asked_again)); then
        if [[ $status != 0 ]] || ! cmp -s "$dir/stdout" "$work/healthy.out" ||
            ! cmp -s "$err" "$work/healthy.err"; then
            echo "WRONG $what: not the healthy run (status $status)"
        fi
        return
    fi
    case $status in
    0)
        # Exit 0 only when every file is cut and nothing failed.
        for name in "${names[@]}"; do
            cmp -s "$dir/out/$name" "$work/healthy/$name" ||
                { echo "WRONG $what: status 0 without $name"; return; }
        done
        if ! cmp -s "$dir/stdout" "$work/healthy.out" || ! cmp -s "$err" "$work/healthy.err"; then
            # A failed close of the image at exit loses nothing.
            echo "WRONG $what: status 0 with other output"
        fi
        ;;
    1)
        if [[ $injected_fd == 2 ]]; then
            # Standard error failed: nothing can be said, but every file is cut.
            for name in "${names[@]}"; do
                cmp -s "$dir/out/$name" "$work/healthy/$name" ||
                    { echo "WRONG $what: $name missing after a failed write to standard error"; return; }
            done
            return
        fi
        if ! grep -qaE '^cannot (read|write|remove) ' "$err" && ! grep -qaF "$(head -c 6 "$work/open-failed")" "$err"; then
            echo "WRONG $what: status 1 without a message"; return
        fi
        for name in "${names[@]}"; do
            cmp -s "$dir/out/$name" "$work/healthy/$name" && continue
            grep -qaE "^cannot (write|remove) $name: |^cannot read |^cannot write standard output" "$err" && continue
            grep -qaF "$(head -c 6 "$work/open-failed")" "$err" && continue
            echo "WRONG $what: $name missing with no message for it"; return
        done
        ;;
    *) echo "WRONG $what: status $status" ;;
    esac
}
export -f judge

# one CALL WHEN ERROR UNLINK_ERROR LINKED: one run with CALL's WHEN-th
# occurrence failed with ERROR, the first removal with UNLINK_ERROR (- for
# none) and PROG a hard link to the image when LINKED is "linked"; prints its
# verdict, "ran" or "WRONG ...", and "unlinked" when it removed a file.
one()
{
    local call=$1 when=$2 error=$3 unlink_error=$4 linked=$5 dir what extra=()
    dir=$(mktemp -d "$work/run.XXXXXX")
    what="$call#$when=$error"
    if [[ $unlink_error != - ]]; then
        extra=(-e "inject=unlink,unlinkat:error=$unlink_error:when=1")
        what+=" unlink=$unlink_error"
    fi
    mkdir "$dir/out"
    # Each run has its image, so that one that harms it is told by itself.
    cp "$work/image.orig" "$dir/image.d88"
    if [[ $linked == linked ]]; then
        ln "$dir/image.d88" "$dir/out/PROG"
        touch "$dir/linked"
        what+=" PROG=image"
    fi
    set +e
    (cd "$dir/out" && timeout -s KILL "$limit" strace -qq -o ../trace \
        -e "trace=$call,unlink,unlinkat" -e signal=none \
        -e "inject=$call:error=$error:when=$when" "${extra[@]}" \
        "$tool" ../image.d88 >../stdout 2>../err)
    local status=$?
    set -e
    [[ $status == 137 ]] && status=124
    echo "$status" >"$dir/status"
    local verdict
    verdict=$(judge "$dir" "$what")
    if [[ -n $verdict ]]; then
        echo "$verdict"
        sed 's/^/    /' "$dir/err" | head -n 5
    else
        echo "ran"
    fi
    if [[ $unlink_error == - && $linked != linked ]] && grep -qE '^unlink(at)?\(' "$dir/trace"; then
        echo "unlinked $call $when $error"
    fi
    rm -rf "$dir"
}
export -f one

# The open message's first bytes, to know it among the messages.
printf '\x83\x74\x83\x40\x83\x43' >"$work/open-failed"

started=$(date +%s)
first=$(while read -r call before after; do
    for ((k = 1; k <= after; k++)); do
        for error in "${errors[@]}"; do
            echo "$call $((before + k)) $error - -"
            case $call in newfstatat | fstat | statx) echo "$call $((before + k)) $error - linked" ;; esac
        done
    done
done <"$work/plan" | xargs -P "$jobs" -L 1 bash -c 'one "$@"' one)
# The runs that removed a file, again with the removal failed as well.
second=$(echo "$first" | awk '$1 == "unlinked" { e = $4 == "EINTR" ? "EACCES" : $4; print $2, $3, $4, e, "-" }' |
    xargs -r -P "$jobs" -L 1 bash -c 'one "$@"' one)
elapsed=$(($(date +%s) - started))

echo "$first"$'\n'"$second" | grep -a -A5 '^WRONG' || true
runs=$(echo "$first"$'\n'"$second" | grep -cE '^(ran|WRONG)' || true)
removals=$(echo "$second" | grep -cE '^(ran|WRONG)' || true)
wrong=$(echo "$first"$'\n'"$second" | grep -c '^WRONG' || true)
echo "calls failed, after the image's open (name: before, after):"
awk '{ printf "  %s: %d, %d\n", $1, $2, $3 }' "$work/plan"
echo "every_call: $runs injected runs ($removals with a removal failed too), $wrong wrong, ${elapsed}s"
[[ $wrong == 0 ]]
