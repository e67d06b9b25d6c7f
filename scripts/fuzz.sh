#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds (default 20) from the
# kept corpus. New inputs go to a scratch folder; the kept corpus changes only by hand.
#   scripts/fuzz.sh 600    # a longer run by hand
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in strtofloat strtoint floattostr softext table; do
    mkdir -p "$scratch/$target"
    echo "fuzz_$target: ${seconds}s"
    build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$scratch/$target-" "$scratch/$target" "fuzz/corpus/$target" 2>&1 |
        grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Test unit written" || true
    if ls "$scratch/$target-"* >/dev/null 2>&1; then
        echo "fuzz_$target found a failing input:"
        for f in "$scratch/$target-"*; do xxd "$f" | head -n 4; done
        exit 1
    fi
done
