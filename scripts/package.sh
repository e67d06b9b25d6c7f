#!/usr/bin/env bash
# Builds the Debian packages from the source tree and leaves them in dist/:
#   scripts/package.sh                 dist/meandiff_1.2.0.10_amd64.deb and
#                                      dist/python3-meandiff_1.2.0.10_amd64.deb on an amd64 machine
#   scripts/package.sh --arch arm64    the same for arm64, cross-built
# (each with its -dbgsym package, and the .buildinfo and .changes). The tree is copied to a scratch folder
# first, so that no build folder of ours goes into the package and nothing is written beside the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$(dpkg --print-architecture)
while [ $# -gt 0 ]; do
    case $1 in
    --arch)
        [ $# -ge 2 ] || { echo "package.sh: --arch needs an architecture (amd64, arm64)" >&2; exit 2; }
        arch=$2
        shift 2
        ;;
    *)
        echo "usage: scripts/package.sh [--arch ARCH]" >&2
        exit 2
        ;;
    esac
done
scripts/install-deps.sh

version=$(dpkg-parsechangelog -S Version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/meandiff-$version"
mkdir "$tree"
tar --exclude=./.git --exclude='./build*' --exclude=./dist -cf - . | tar -xf - -C "$tree"
# A cross-build names its compilers for dpkg, and runs no tests: the arm64 tests run under qemu in
# scripts/test.sh.
cross=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    gnu_type=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
    export CC=$gnu_type-gcc CXX=$gnu_type-g++ DEB_BUILD_OPTIONS=nocheck
    cross=(--build-profiles=cross,nocheck)
fi
(cd "$tree" && dpkg-buildpackage -b -us -uc --host-arch="$arch" "${cross[@]}")

mkdir -p dist
for package in meandiff meandiff-dbgsym python3-meandiff python3-meandiff-dbgsym; do
    rm -f dist/"$package"_"$version"_"$arch".*
done
mv "$scratch"/meandiff*_"$version"_"$arch".* "$scratch"/python3-meandiff*_"$version"_"$arch".* dist/
ls -l dist
