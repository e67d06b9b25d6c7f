#!/usr/bin/env bash
# Builds the Debian package from the source tree and leaves it in dist/:
#   dist/meandiff_1.2.0.10_amd64.deb (and its -dbgsym package, .buildinfo and .changes)
# The tree is copied to a scratch folder first, so that no build folder of ours goes into the
# package and nothing is written beside the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

version=$(dpkg-parsechangelog -S Version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/meandiff-$version"
mkdir "$tree"
tar --exclude=./.git --exclude='./build*' --exclude=./dist -cf - . | tar -xf - -C "$tree"
(cd "$tree" && dpkg-buildpackage -b -us -uc)

mkdir -p dist
rm -f dist/meandiff_* dist/meandiff-dbgsym_*
mv "$scratch"/meandiff*_"$version"_* dist/
ls -l dist
