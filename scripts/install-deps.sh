#!/usr/bin/env bash
# Installs what building, running and testing meandiff needs on Debian 12, and nothing twice:
# the amd64 build, and the arm64 cross-build with Debian's aarch64 toolchain, the arm64 libraries
# installed beside the machine's own (multiarch) and qemu to run its tests.
#   scripts/install-deps.sh          everything
#   scripts/install-deps.sh --run    only what building and starting the window program needs
#   scripts/install-deps.sh --web    only what building and serving the web edition needs
set -euo pipefail

# What configuring the normal build finds, and the fonts the window shows.
run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libmpfr-dev
    python3-dev pybind11-dev
    fonts-ipafont-gothic fonts-liberation qt6-translations-l10n
)
# The web edition: emscripten for the engine, esbuild for the scripts, ImageMagick for the picture,
# Python's web server.
web_packages=(cmake ninja-build emscripten esbuild nodejs imagemagick python3)
packages=(
    "${run_packages[@]}" "${web_packages[@]}"
    python3-numpy python3-pandas python3-dask python3-distributed
    clang libclang-rt-14-dev debhelper dh-python lintian desktop-file-utils appstream man-db
    xvfb xauth xdotool xclip x11-utils x11-xserver-utils openbox xfwm4 dbus-daemon weston qt6-wayland strace chromium firefox-esr
    g++-aarch64-linux-gnu qemu-user
    qt6-base-dev:arm64 libxcb1-dev:arm64 qt6-qpa-plugins:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libboost-dev:arm64
    libpython3-dev:arm64
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Installs those of the given packages that are missing; with --update, reads the archive's lists
# first even where none is.
install() {
    local update=
    if [ "$1" = --update ]; then
        update=yes
        shift
    fi
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && [ -z "$update" ] && return 0
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    [ ${#missing[@]} -eq 0 ] && return 0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "${1:-}" in
--run) install "${run_packages[@]}" && exit 0 ;;
--web) install "${web_packages[@]}" && exit 0 ;;
esac

# The arm64 packages come from the same archive once dpkg accepts the architecture.
update=()
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    update=(--update)
fi
# npm comes with some builds of Node.js and as a package of its own with Debian's.
command -v npm >/dev/null || packages+=(npm)
install "${update[@]}" "${packages[@]}"
