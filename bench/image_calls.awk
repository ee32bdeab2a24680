# The read, vector-read and seek calls on one file in a log of strace -f -y,
# and the bytes the reads returned, as "CALLS BYTES PER-CALL-COUNTS":
#
#   awk -v path=IMAGE -f bench/image_calls.awk TRACE
#
# strace -y names each descriptor's file as <PATH>, so only calls on PATH
# count. A call that another process interrupted is logged in two lines,
# "<unfinished ...>" and "<... NAME resumed>": it counts once, its result
# comes from the second. Shared by bench/measure.sh and tests/windows/image_calls.sh.
function result(line,   parts, n) {
    n = split(line, parts, ") = ")
    return n > 1 ? parts[n] + 0 : 0
}
function add(name, value) {
    if (name != "lseek" && value > 0) bytes += value
}
BEGIN { tag = "<" path ">," }
{
    pid = $1
    line = $0
    sub(/^[0-9]+ +/, "", line)
}
line ~ /^(read|pread64|readv|preadv|preadv2|lseek)\([0-9]+</ {
    name = substr(line, 1, index(line, "(") - 1)
    args = substr(line, length(name) + 2)
    sub(/^[0-9]+/, "", args)
    if (index(args, tag) != 1) next
    calls++
    per[name]++
    if (line ~ /<unfinished \.\.\.>$/) pending[pid] = name
    else add(name, result(line))
    next
}
line ~ /^<\.\.\. [a-z0-9_]+ resumed>/ && (pid in pending) {
    add(pending[pid], result(line))
    delete pending[pid]
}
END {
    printf "%d %d", calls, bytes
    split("read pread64 readv preadv preadv2 lseek", names, " ")
    for (k = 1; k in names; k++)
        if (names[k] in per) printf " %s:%d", names[k], per[names[k]]
    printf "\n"
}
