#!/usr/bin/env bash
# Builds meandiff's web edition into a folder and serves it on localhost, printing the address. The
# folder works as it stands from any static web server and opened from disk (file://).
#
#   scripts/web.sh [--build-only] [--out DIR] [--port PORT]
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-web/site
port=8080
serve=1
while [ $# -gt 0 ]; do
    case "$1" in
    --build-only) serve=0 ;;
    --out) out="$2"; shift ;;
    --port) port="$2"; shift ;;
    *) echo "usage: scripts/web.sh [--build-only] [--out DIR] [--port PORT]" >&2; exit 2 ;;
    esac
    shift
done

scripts/install-deps.sh --web
work=build-web

source scripts/emscripten-env.sh

# The engine: our own extended type, as WebAssembly has no 80-bit format; never fast-math, and
# -ffp-contract=off as everywhere (the engine's compile options).
emcmake cmake -S . -B "$work/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMEANDIFF_SOFT_EXT=ON \
    -DMEANDIFF_BUILD_WINDOW=OFF -DMEANDIFF_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/wasm" --target meandiff-engine enginetable describeform

# The page's modules, bundled into classic scripts: a page opened from file:// may not load modules.
for script in main worker; do
    esbuild "web/src/$script.js" --bundle --format=iife --minify --target=es2020 --log-level=warning \
        --outfile="$work/js/$script.js"
done

mkdir -p "$out"
node web/assemble.mjs "$work/wasm/web/meandiff-engine.js" "$work/wasm/web/meandiff-engine.wasm" \
    "$work/js/main.js" "$work/js/worker.js" "$out"
for sheet in style help; do
    esbuild "web/src/$sheet.css" --bundle --minify --log-level=warning --outfile="$out/$sheet.css"
done
# The page, with the texts its first paint shows written in from the form's one description.
node "$work/wasm/web/describeform.js" >"$work/js/form.json"
node web/page.mjs "$work/js/form.json" web/src/index.html "$out/index.html"
cp web/src/manifest.webmanifest "$out/"
node web/help.mjs resources/meandiff-help.html "$out/help.html"
# The program's own 32 x 32, 16-colour picture, as the desktop window and its About box show it,
# and the icons of the installed web app.
convert resources/meandiff.xpm "$out/meandiff-32.png"
for icon in 192 512 maskable-512; do
    cp "resources/icons/meandiff-$icon.png" "$out/"
done
# The title bar's, drawn for whatever size and pixel density it is shown at.
cp resources/icons/meandiff.svg "$out/"
# The pages name their files by the release's version, and the service worker that keeps them for
# use offline lists each with its digest.
node web/release.mjs "$out" web/src/sw.js >/dev/null
echo "web edition: $out ($(du -cb "$out"/* | tail -1 | cut -f1) bytes)"

[ "$serve" = 1 ] || exit 0
echo "meandiff: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
