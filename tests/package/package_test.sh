#!/usr/bin/env bash
# Builds the Debian packages (meandiff and python3-meandiff), checks them with lintian, installs them
# with apt-get, uses the installed programs (the window and its help, meandiff-batch on the example
# table) and the installed Python module, removes them and checks that nothing of them is left; then
# the arm64 packages, cross-built and checked (on an amd64 machine). A meandiff package installed on
# the machine before is left alone and the test is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

source tests/fail.sh

for package in meandiff python3-meandiff; do
    if dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q "install ok installed"; then
        echo "package test skipped: a $package package is installed on this machine already"
        exit 0
    fi
done

# What the package carries passes the desktop's own checks.
desktop-file-validate resources/io.github.meandiff.meandiff.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net resources/io.github.meandiff.meandiff.metainfo.xml || fail "appstreamcli validate"
for page in resources/man/*.1 resources/man/ja/*.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"
done

scripts/package.sh
version=$(dpkg-parsechangelog -S Version)
deb=dist/meandiff_${version}_amd64.deb
python_deb=dist/python3-meandiff_${version}_amd64.deb
for package in "$deb" "$python_deb"; do
    echo "lintian on $package:"
    lintian --fail-on error,warning --display-info "$package" || fail "lintian reports errors or warnings on $package"
    echo "package size: $(stat -c %s "$package") bytes, installed $(dpkg-deb -f "$package" Installed-Size) KiB"
done

scratch=$(mktemp -d)
remove() {
    $sudo apt-get purge -y -qq meandiff python3-meandiff >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb" "./$python_deb" >/dev/null
mapfile -t files < <(dpkg -L meandiff python3-meandiff | grep -vx '/\.')

# The installed window program finds its help document in /usr/share/meandiff.
QT_QPA_PLATFORM=xcb tests/xserver.sh 1024x768x24 tests/package/installed_help.sh /usr/bin/meandiff

# The installed batch program gives the example's output.
status=0
/usr/bin/meandiff-batch examples/papers.csv >"$scratch/out.csv" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "installed meandiff-batch: exit status $status"
cmp -s "$scratch/out.csv" examples/papers.expected.csv || fail "installed meandiff-batch: output differs
$(diff "$scratch/out.csv" examples/papers.expected.csv)"
/usr/bin/meandiff-batch --window-only examples/papers.csv >"$scratch/window.csv" 2>/dev/null || true

# The installed Python module, which Debian's Python finds on its own, gives the batch's answers to
# the example table, and its Dask function is there.
(cd "$scratch" && /usr/bin/python3 - "$OLDPWD/examples/papers.csv" "$OLDPWD/examples/papers.expected.csv") <<'EOF' ||
import math, sys
import pandas as pd
import meandiff, meandiff.dask
assert meandiff.__file__.startswith("/usr/lib/python3/dist-packages/meandiff/"), meandiff.__file__
out = meandiff.table(pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False))
expected = pd.read_csv(sys.argv[2], dtype=str, keep_default_na=False)
assert list(out.columns) == list(expected.columns), list(out.columns)
for name in expected.columns[9:]:
    for ours, text in zip(out[name], expected[name]):
        if isinstance(ours, str) or ours is None:
            same = ours == (text or None)
        else:
            same = math.isnan(ours) if text == "" else ours == float(text)
        assert same, f"{name}: {ours!r} against {text!r}"
EOF
    fail "installed python3-meandiff: the example's answers differ from the batch's"

# Removed and purged, nothing of it is left: no file, and no folder that no other package owns.
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq meandiff python3-meandiff >/dev/null
left=()
for path in "${files[@]}"; do
    if [ -e "$path" ] && { [ ! -d "$path" ] || ! dpkg -S "$path" >/dev/null 2>&1; }; then
        left+=("$path")
    fi
done
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "package test: both packages built, lintian clean, installed, used and removed without a trace"

# The arm64 package, cross-built: lintian clean too, and its batch program, unpacked and run under
# qemu, gives the window's answers of the example table byte for byte. (Its standard answers take
# their last digits from the C library of the machine, so they are not compared.)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    scripts/package.sh --arch arm64
    deb=dist/meandiff_${version}_arm64.deb
    python_deb=dist/python3-meandiff_${version}_arm64.deb
    for package in "$deb" "$python_deb"; do
        echo "lintian on $package:"
        lintian --fail-on error,warning --display-info "$package" || fail "lintian reports errors or warnings on $package"
        echo "package size: $(stat -c %s "$package") bytes, installed $(dpkg-deb -f "$package" Installed-Size) KiB"
    done
    # Its module is an arm64 one, named for arm64's Python.
    dpkg-deb -x "$python_deb" "$scratch/arm64-python"
    module=$(find "$scratch/arm64-python/usr/lib/python3/dist-packages/meandiff" -name '_meandiff.cpython-*-aarch64-linux-gnu.so')
    [ -n "$module" ] && file -b "$module" | grep -q "ARM aarch64" || fail "arm64 python3-meandiff: no arm64 module"
    dpkg-deb -x "$deb" "$scratch/arm64"
    qemu-aarch64 "$scratch/arm64/usr/bin/meandiff-batch" --window-only examples/papers.csv \
        >"$scratch/window-arm64.csv" 2>/dev/null || true
    cmp -s "$scratch/window.csv" "$scratch/window-arm64.csv" || fail "arm64 meandiff-batch: the window's answers differ
$(diff "$scratch/window.csv" "$scratch/window-arm64.csv")"
    echo "arm64 package test: both packages built, lintian clean, its batch program gives the amd64 answers"
fi
