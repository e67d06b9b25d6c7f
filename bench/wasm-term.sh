#!/usr/bin/env bash
# One term of the t and F sums natively and in WebAssembly under Node, in the same run: builds
# bench/term_timing.cpp in the default build (the x87) and with emscripten as the web edition builds
# the engine (our software type, Release), runs the two in turns, and prints for each row the fastest
# of all turns (in processor time, see term_timing.cpp) and how many times the native x87 term the
# WebAssembly engine's term takes, in the sums' loops once warm and in a process's first long run.
#   bench/wasm-term.sh [turns]        (default 5; each turn times every row 3 times)
set -euo pipefail
cd "$(dirname "$0")/.."
turns=${1:-5}

cmake --preset default >/dev/null
cmake --build build --target term_timing >/dev/null

source scripts/emscripten-env.sh
emcmake cmake -S . -B build-web/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMEANDIFF_SOFT_EXT=ON \
    -DMEANDIFF_BUILD_WINDOW=OFF -DMEANDIFF_BUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-web/bench --target term_timing >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((i = 0; i < turns; i++)); do
    build/bench/term_timing 3 | sed 's/^/native /' >>"$out"
    node build-web/bench/bench/term_timing.js 3 | sed 's/^/wasm /' >>"$out"
done

# The fastest of each row over the turns, then the ratios the web edition is held to.
awk '
    { key = $1 " " $2; v = $3 + 0; if (!(key in m) || v < m[key]) m[key] = v; if (!(key in seen)) { seen[key] = 1; keys[++k] = key } }
    END {
        for (i = 1; i <= k; i++)
            printf "%-22s %8.2f ns/term\n", keys[i], m[keys[i]]
        printf "wasm engine t term / native x87 t term: %.2f\n", m["wasm engine-t-sum"] / m["native engine-t-sum"]
        printf "wasm engine F term / native x87 F term: %.2f\n", m["wasm engine-f-sum"] / m["native engine-f-sum"]
        printf "the same in a first run of 10^7 terms:  %.2f (t), %.2f (F)\n",
            m["wasm engine-t-first"] / m["native engine-t-first"], m["wasm engine-f-first"] / m["native engine-f-first"]
    }' "$out"
