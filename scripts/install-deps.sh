#!/usr/bin/env bash
# Installs what building, running and testing meandiff needs on Debian 12, and nothing twice:
# the amd64 build, and the arm64 cross-build with Debian's aarch64 toolchain, the arm64 libraries
# installed beside the machine's own (multiarch) and qemu to run its tests.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev debhelper lintian
    desktop-file-utils appstream man-db
    qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libmpfr-dev
    fonts-ipafont-gothic fonts-liberation qt6-translations-l10n
    xvfb xauth xdotool xclip x11-utils x11-xserver-utils openbox imagemagick weston qt6-wayland strace
    emscripten esbuild nodejs chromium python3
    g++-aarch64-linux-gnu qemu-user
    qt6-base-dev:arm64 qt6-qpa-plugins:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libboost-dev:arm64
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The arm64 packages come from the same archive once dpkg accepts the architecture.
update=
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    update=yes
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of Node.js and as a package of its own with Debian's.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && [ -z "$update" ] && exit 0

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
