#!/bin/sh
# Runs the same whole calculations through the engine of another commit (main by default) and
# through this tree's, and reports which results and texts differ: COUNT random ones, or with
# --rows the inputs of the test tables (tests/tools/test-table-rows.tsv).
#   tests/tools/compare-calculations.sh [COMMIT] [COUNT] [SEED]
#   tests/tools/compare-calculations.sh --rows [COMMIT]
# The other engine is taken with git archive into a temporary folder and built there alone; it must
# have the session that calcsnapshot calls (engine/texts/session.h).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --rows ]; then
    commit=${2:-main}
    arguments="--rows $here/tests/tools/test-table-rows.tsv"
else
    commit=${1:-main}
    arguments="${3:-20240601} ${2:-1000000}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_snapshot() { # source-tree output
    src=$1
    mkdir -p "$2"
    for f in $(find "$src/engine" -name '*.cpp') "$here/tests/tools/calcsnapshot.cpp"; do
        g++ -std=c++20 -O2 -ffp-contract=off -I"$src" -c "$f" -o "$2/$(basename "$f" .cpp).o"
    done
    g++ "$2"/*.o -o "$2/calcsnapshot"
}

mkdir -p "$work/old-src"
git -C "$here" archive "$commit" engine | tar -x -C "$work/old-src"
build_snapshot "$work/old-src" "$work/old"
build_snapshot "$here" "$work/new"
# shellcheck disable=SC2086 # the arguments are split on purpose
"$work/old/calcsnapshot" $arguments > "$work/old.tsv"
# shellcheck disable=SC2086
"$work/new/calcsnapshot" $arguments > "$work/new.tsv"
python3 "$here/tests/tools/compare-calculations.py" "$work/old.tsv" "$work/new.tsv"
