#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt-get, uses the installed
# programs (the window and its help, meandiff-batch on the example table), removes it and checks
# that nothing of it is left; then the arm64 package, cross-built and checked (on an amd64 machine).
# A meandiff package installed on the machine before is left alone and the test is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

source tests/fail.sh

if dpkg-query -W -f='${Status}' meandiff 2>/dev/null | grep -q "install ok installed"; then
    echo "package test skipped: a meandiff package is installed on this machine already"
    exit 0
fi

# What the package carries passes the desktop's own checks.
desktop-file-validate resources/io.github.meandiff.meandiff.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net resources/io.github.meandiff.meandiff.metainfo.xml || fail "appstreamcli validate"
for page in resources/man/*.1 resources/man/ja/*.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"
done

scripts/package.sh
deb=dist/meandiff_$(dpkg-parsechangelog -S Version)_amd64.deb
echo "lintian on $deb:"
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings"
echo "package size: $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"

scratch=$(mktemp -d)
remove() {
    $sudo apt-get purge -y -qq meandiff >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb" >/dev/null
mapfile -t files < <(dpkg -L meandiff | grep -vx '/\.')

# The installed window program finds its help document in /usr/share/meandiff.
QT_QPA_PLATFORM=xcb tests/xserver.sh 1024x768x24 tests/package/installed_help.sh /usr/bin/meandiff

# The installed batch program gives the example's output.
status=0
/usr/bin/meandiff-batch examples/papers.csv >"$scratch/out.csv" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "installed meandiff-batch: exit status $status"
cmp -s "$scratch/out.csv" examples/papers.expected.csv || fail "installed meandiff-batch: output differs
$(diff "$scratch/out.csv" examples/papers.expected.csv)"
/usr/bin/meandiff-batch --window-only examples/papers.csv >"$scratch/window.csv" 2>/dev/null || true

# Removed and purged, nothing of it is left: no file, and no folder that no other package owns.
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq meandiff >/dev/null
left=()
for path in "${files[@]}"; do
    if [ -e "$path" ] && { [ ! -d "$path" ] || ! dpkg -S "$path" >/dev/null 2>&1; }; then
        left+=("$path")
    fi
done
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "package test: built, lintian clean, installed, used and removed without a trace"

# The arm64 package, cross-built: lintian clean too, and its batch program, unpacked and run under
# qemu, gives the window's answers of the example table byte for byte. (Its standard answers take
# their last digits from the C library of the machine, so they are not compared.)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    scripts/package.sh --arch arm64
    deb=dist/meandiff_$(dpkg-parsechangelog -S Version)_arm64.deb
    echo "lintian on $deb:"
    lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings on $deb"
    echo "package size: $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
    dpkg-deb -x "$deb" "$scratch/arm64"
    qemu-aarch64 "$scratch/arm64/usr/bin/meandiff-batch" --window-only examples/papers.csv \
        >"$scratch/window-arm64.csv" 2>/dev/null || true
    cmp -s "$scratch/window.csv" "$scratch/window-arm64.csv" || fail "arm64 meandiff-batch: the window's answers differ
$(diff "$scratch/window.csv" "$scratch/window-arm64.csv")"
    echo "arm64 package test: built, lintian clean, its batch program gives the amd64 answers"
fi
