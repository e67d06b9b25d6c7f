#!/usr/bin/env bash
# meandiff-batch stops with exit status 2 and says why when its output cannot be written: a full
# disk (/dev/full), for a large table and for a table of one row, a file of -o past the limit of a
# file's size (named as the user named it, never by its temporary file), and a pipe whose reader has
# gone while SIGPIPE is ignored. With SIGPIPE as it usually is, a reader that goes early (| head)
# ends it quietly, as it ends cat. -o /dev/stdout writes into the pipe or file of standard output.
#   tests/batch/write_errors.sh build/batch/meandiff-batch
#   tests/batch/write_errors.sh qemu-aarch64 build-arm64/batch/meandiff-batch
set -uo pipefail
batch=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8
passed=0

source "$(dirname "$0")/../fail.sh"

{
    echo "n1,mean1,sd1,n2,mean2,sd2"
    for ((i = 0; i < 20000; i++)); do echo "9,48,6,11,41,5"; done
} >"$dir/table.csv"
printf 'n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n' >"$dir/one.csv"

for table in table one; do
    "${batch[@]}" "$dir/$table.csv" >/dev/full 2>"$dir/err"
    status=$?
    [ "$status" -eq 2 ] || fail "/dev/full, $table.csv: exit status $status"
    grep -q "cannot write the output: No space left on device" "$dir/err" || fail "/dev/full: $(cat "$dir/err")"
    passed=$((passed + 1))
done

# -o into a file that reaches the limit of a file's size (1 KiB here; SIGXFSZ ignored, so that the
# write fails with EFBIG): the message names the file, the old table stays, no temporary is left.
echo "the old table" >"$dir/out.csv"
(
    ulimit -f 1
    trap '' XFSZ
    "${batch[@]}" -o "$dir/out.csv" "$dir/table.csv" 2>"$dir/err"
    echo $? >"$dir/status"
)
status=$(cat "$dir/status")
[ "$status" -eq 2 ] || fail "-o past the size limit: exit status $status"
grep -q "cannot write '$dir/out.csv': File too large" "$dir/err" || fail "-o past the size limit: $(cat "$dir/err")"
! grep -q "\.out\.csv\." "$dir/err" || fail "-o past the size limit names the temporary file: $(cat "$dir/err")"
[ "$(cat "$dir/out.csv")" = "the old table" ] || fail "-o past the size limit: out.csv changed"
! compgen -G "$dir/.out.csv.*" >/dev/null || fail "-o past the size limit: left $(ls -A "$dir")"
passed=$((passed + 1))

# -o /dev/stdout into a pipe, and into a file opened to append (>>), as a shell's redirection.
"${batch[@]}" "$dir/one.csv" >"$dir/expected" 2>/dev/null
"${batch[@]}" -o /dev/stdout "$dir/one.csv" 2>"$dir/err" | cat >"$dir/got"
cmp -s "$dir/got" "$dir/expected" || fail "-o /dev/stdout into a pipe: $(cat "$dir/err")"
echo "before" >"$dir/log"
"${batch[@]}" -o /dev/stdout "$dir/one.csv" >>"$dir/log" 2>"$dir/err"
[ "$(cat "$dir/log")" = "$(echo before; cat "$dir/expected")" ] || fail "-o /dev/stdout >>: $(cat "$dir/log")"
passed=$((passed + 1))

# The reader takes one line and goes; with SIGPIPE ignored every later write fails with EPIPE.
(
    trap '' PIPE
    "${batch[@]}" "$dir/table.csv" 2>"$dir/err" | head -n 1 >/dev/null
    echo "${PIPESTATUS[0]}" >"$dir/status"
)
status=$(cat "$dir/status")
[ "$status" -eq 2 ] || fail "closed pipe, SIGPIPE ignored: exit status $status"
grep -q "cannot write the output: Broken pipe" "$dir/err" || fail "closed pipe: $(cat "$dir/err")"
passed=$((passed + 1))

# SIGPIPE as it usually is (env sets it so even where this script's caller ignores it): the program
# ends at once and says nothing.
(
    env --default-signal=PIPE "${batch[@]}" "$dir/table.csv" 2>"$dir/err" | head -n 1 >/dev/null
    echo "${PIPESTATUS[0]}" >"$dir/status"
)
status=$(cat "$dir/status")
[ "$status" -eq 141 ] || fail "closed pipe: exit status $status, not 141 (SIGPIPE)"
[ ! -s "$dir/err" ] || fail "closed pipe: a message: $(cat "$dir/err")"
passed=$((passed + 1))
echo "$passed passed, 0 failed"
