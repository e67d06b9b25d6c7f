#!/usr/bin/env bash
# meandiff-batch stops with exit status 2 and says why when its output cannot be written: a full
# disk (/dev/full), for a large table and for a table of one row, and a pipe whose reader has gone
# while SIGPIPE is ignored. With SIGPIPE as it usually is, a reader that goes early (| head) ends
# it quietly, as it ends cat.
#   tests/batch/write_errors.sh build/batch/meandiff-batch
#   tests/batch/write_errors.sh qemu-aarch64 build-arm64/batch/meandiff-batch
set -uo pipefail
batch=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8
passed=0

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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
