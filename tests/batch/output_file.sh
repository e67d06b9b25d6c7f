#!/usr/bin/env bash
# meandiff-batch -o: the table reaches the disk (fsync) before it takes the output's name (rename),
# and a run stopped by SIGINT, SIGTERM or SIGHUP leaves the old table under the name and no
# temporary file beside it.
#   tests/batch/output_file.sh build/batch/meandiff-batch
set -uo pipefail
batch=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8
passed=0

source "$(dirname "$0")/../fail.sh"

printf 'n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n' >"$dir/one.csv"
if command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
    # (LeakSanitizer, in a sanitizer build, cannot work under a tracer.)
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,fsync,rename -o "$dir/trace" \
        "$batch" -o "$dir/out.csv" "$dir/one.csv" 2>/dev/null || fail "strace run: exit status $?"
    # The temporary file renamed to out.csv was opened and synced before the rename.
    awk -v out="\"$dir/out.csv\")" '
        /openat\(.*O_RDONLY\) = [0-9]+$/ { split($0, q, "\""); fd[$NF] = q[2] }
        /fsync\([0-9]+\)/ { match($0, /fsync\([0-9]+\)/); n = substr($0, RSTART + 6, RLENGTH - 7); synced[fd[n]] = 1 }
        /rename\(/ && index($0, out) { split($0, q, "\""); renamed = 1; ok = (q[2] in synced) }
        END { exit !(renamed && ok) }' "$dir/trace" || fail "no fsync of the temporary file before its rename:
$(grep -E 'out\.csv|fsync' "$dir/trace")"
    passed=$((passed + 1))
else
    echo "strace cannot trace here: the fsync order is not checked"
fi

# Rows whose sums run for many seconds keep the run going while the signal comes.
{
    echo "n1,mean1,sd1,n2,mean2,sd2"
    for ((i = 0; i < 4; i++)); do echo "1000000000,48,6,1000000000,48.0001,6"; done
} >"$dir/slow.csv"
for signal in INT TERM HUP; do
    echo "the old table" >"$dir/out.csv"
    # A shell starts a job in the background with SIGINT ignored; env gives the program the default.
    env --default-signal="$signal" "$batch" -o "$dir/out.csv" "$dir/slow.csv" 2>/dev/null &
    pid=$!
    for ((i = 0; i < 100; i++)); do
        compgen -G "$dir/.out.csv.*" >/dev/null && break
        sleep 0.1
    done
    compgen -G "$dir/.out.csv.*" >/dev/null || fail "$signal: no temporary file after 10 s"
    kill -s "$signal" "$pid"
    { wait "$pid"; } 2>/dev/null
    status=$?
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "$signal: exit status $status"
    ! compgen -G "$dir/.out.csv.*" >/dev/null || fail "$signal: left $(ls -A "$dir")"
    [ "$(cat "$dir/out.csv")" = "the old table" ] || fail "$signal: out.csv changed"
    passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
