#!/bin/sh
# Runs the same whole calculations through the engine of another commit (main by default) and
# through this tree's, and reports which results and texts differ: COUNT random ones, or with
# --rows the inputs of the test tables (tests/tools/test-table-rows.tsv).
#   tests/tools/compare-calculations.sh [COMMIT] [COUNT] [SEED]
#   tests/tools/compare-calculations.sh --rows [COMMIT]
# Both sides are this tree's machine_rows (tests/crossmachine/), built once with each engine: the
# other engine is taken with git archive into a temporary folder and built there alone, and must have
# the interface machine_rows calls (the session, the test procedure, the number texts).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --rows ]; then
    commit=${2:-main}
    arguments="calcs $here/tests/tools/test-table-rows.tsv"
else
    commit=${1:-main}
    arguments="random ${3:-20240601} ${2:-1000000}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tests' own folder alone, so that the other engine's headers are the only engine in sight.
mkdir -p "$work/tests-root"
ln -s "$here/tests" "$work/tests-root/tests"

build_rows() { # source-tree output
    src=$1
    mkdir -p "$2"
    for f in $(find "$src/engine" -name '*.cpp') "$here/tests/crossmachine/rows.cpp" \
        "$here/tests/crossmachine/machine_rows.cpp"; do
        g++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math -I"$src" -I"$work/tests-root" -c "$f" \
            -o "$2/$(basename "$f" .cpp).o"
    done
    g++ "$2"/*.o -o "$2/machine_rows"
}

mkdir -p "$work/old-src"
git -C "$here" archive "$commit" engine | tar -x -C "$work/old-src"
build_rows "$work/old-src" "$work/old"
mkdir -p "$work/new-src"
git -C "$here" ls-files -co --exclude-standard engine | tar -c -C "$here" -T - | tar -x -C "$work/new-src"
build_rows "$work/new-src" "$work/new"
# shellcheck disable=SC2086 # the arguments are split on purpose
"$work/old/machine_rows" $arguments > "$work/old.tsv"
# shellcheck disable=SC2086
"$work/new/machine_rows" $arguments > "$work/new.tsv"
python3 "$here/tests/tools/compare-calculations.py" "$work/old.tsv" "$work/new.tsv"
