#!/usr/bin/env bash
# Shows that every build gives the same bytes: the x87 build (preset default), our own extended type
# forced on x86 (preset soft) and arm64 (preset arm64, run under qemu-aarch64). Each runs
# machine_rows (tests/crossmachine/) on the engine's test table (tests/crossmachine/engine_rows.tsv),
# on a fresh random table of calculations and on as many random number texts; every result text,
# conclusion, stored double (as bits), clipboard report byte and number text must match the x87
# build's.
#   scripts/compare-platforms.sh                  the table and 100000 calculations from a fresh seed
#   scripts/compare-platforms.sh 20000 12345      20000 calculations and number texts drawn from seed 12345
#   scripts/compare-platforms.sh --calcs ...      also the calculations of tests/tools/test-table-rows.tsv,
#                                                 some of which sum billions of terms (minutes under qemu)
#   PRESETS="default arm64" scripts/compare-platforms.sh    only these builds
# Exit status 1 when an output differs; the first differing rows are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
tables=(table random numbers)
if [ "${1:-}" = --calcs ]; then
    tables+=(calcs)
    shift
fi
count=${1:-100000}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
read -ra presets <<<"${PRESETS:-default soft arm64}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The program of a preset, and how this machine runs it.
runner() {
    case $1 in
    default) echo "build/tests/crossmachine/machine_rows" ;;
    soft) echo "build-soft/tests/crossmachine/machine_rows" ;;
    arm64) echo "qemu-aarch64 build-arm64/tests/crossmachine/machine_rows" ;;
    *) echo "compare-platforms.sh: no runner for preset $1" >&2 && exit 2 ;;
    esac
}

for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target machine_rows >/dev/null
done

echo "seed $seed, $count random calculations and number texts; load: $(uptime | sed 's/.*load/load/')"
# All builds at once: the emulated one takes longest.
for preset in "${presets[@]}"; do
    read -ra run <<<"$(runner "$preset")"
    (
        start=$(date +%s%N)
        "${run[@]}" table tests/crossmachine/engine_rows.tsv >"$scratch/$preset.table"
        "${run[@]}" random "$seed" "$count" >"$scratch/$preset.random"
        "${run[@]}" numbers "$seed" "$count" >"$scratch/$preset.numbers"
        if [ ${#tables[@]} -gt 3 ]; then
            "${run[@]}" calcs tests/tools/test-table-rows.tsv >"$scratch/$preset.calcs"
        fi
        echo "$preset: $((($(date +%s%N) - start) / 1000000)) ms" >"$scratch/$preset.time"
    ) &
done
wait
cat "$scratch"/*.time

reference=${presets[0]}
for table in "${tables[@]}"; do
    ref="$scratch/$reference.$table"
    echo "$table: $(wc -l <"$ref") rows, $(wc -c <"$ref") bytes, sha256 $(sha256sum "$ref" | cut -c1-16)"
done
outcomes=$(cut -f12 "$scratch/$reference.random" | sed 's/:.*//' | sort | uniq -c | awk '{printf "%s %s, ", $1, $2}')
echo "random rows: ${outcomes%, }"

# Rows whose texts differ, apart from rows whose stored bits alone differ: a text holds 15 digits,
# so a last-bit difference seldom reaches it.
count_differences() {
    paste -d '\n' "$1" "$2" | awk '
        NR % 2 == 1 { ref = $0; next }
        ref != $0 {
            rows++
            a = ref; b = $0
            gsub(/\trecord=[^\t]*/, "", a); gsub(/\trecord=[^\t]*/, "", b)
            gsub(/\t[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:[0-9a-f]+/, "", a)
            gsub(/\t[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:[0-9a-f]+/, "", b)
            if (a != b) texts++
        }
        END { printf "%d rows differ, %d of them in a text or report byte", rows, texts }'
}

status=0
for preset in "${presets[@]:1}"; do
    for table in "${tables[@]}"; do
        ref="$scratch/$reference.$table"
        out="$scratch/$preset.$table"
        if cmp -s "$ref" "$out"; then
            echo "$preset $table: identical to $reference"
        else
            status=1
            echo "$preset $table: $(count_differences "$ref" "$out") (against $reference); the first:"
            { diff "$ref" "$out" || true; } | head -n 12 | cut -c1-400
        fi
    done
done
exit "$status"
