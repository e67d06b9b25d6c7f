#!/usr/bin/env bash
# meandiff-batch -o: the table reaches the disk (fsync) through the descriptor the temporary file was
# made with, before it takes the output's name (rename). (Signals: tests/batch/process_test.cpp.)
#   tests/batch/output_file.sh build/batch/meandiff-batch
set -uo pipefail
batch=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LC_ALL=C.UTF-8

source "$(dirname "$0")/../fail.sh"

printf 'n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n' >"$dir/one.csv"
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "strace cannot trace here: the fsync order is not checked (skipped)"
    exit 0
fi
# (LeakSanitizer, in a sanitizer build, cannot work under a tracer.)
ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat,fsync,linkat,rename -o "$dir/trace" \
    "$batch" -o "$dir/out.csv" "$dir/one.csv" 2>/dev/null || fail "strace run: exit status $?"
# The temporary file is opened once, in the folder (unnamed) or under a name of its own, and that
# descriptor is synced before the rename to out.csv; nothing opens it again.
awk -v dir="\"$dir\"" -v out="\"$dir/out.csv\")" '
    /openat\(/ && /O_TMPFILE/ && index($0, dir ",") && /= [0-9]+$/ { temp[$NF] = 1; opened++ }
    /openat\(/ && /O_CREAT\|O_EXCL/ && index($0, "/.out.csv.") && /= [0-9]+$/ { temp[$NF] = 1; opened++ }
    /openat\(/ && index($0, "/.out.csv.") && !/O_CREAT/ { reopened = 1 }
    /fsync\([0-9]+\)/ { match($0, /fsync\([0-9]+\)/); n = substr($0, RSTART + 6, RLENGTH - 7); if (n in temp) synced = 1 }
    /rename\(/ && index($0, out) { renamed = 1; ok = synced }
    END { exit !(opened == 1 && renamed && ok && !reopened) }' "$dir/trace" || fail "the temporary file is not synced through its one descriptor before its rename:
$(grep -E 'out\.csv|fsync|TMPFILE' "$dir/trace")"
echo "1 passed, 0 failed"
