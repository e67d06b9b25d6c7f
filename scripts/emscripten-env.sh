# Sourced by the scripts that build with Debian's emscripten (scripts/web.sh, bench/wasm-term.sh):
# it finds its own JavaScript tools through NODE_PATH, and wants a cache it may lock: its prebuilt
# libraries, linked into build-web/em-cache.
export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$PWD/build-web/em-cache"
mkdir -p "$EM_CACHE"
for entry in sysroot build sysroot_install.stamp; do
    ln -sfn "/usr/share/emscripten/cache/$entry" "$EM_CACHE/$entry"
done
