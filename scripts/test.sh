#!/usr/bin/env bash
# Builds meandiff and runs every test: the engine, the batch program and the Python module, the
# window on Qt's offscreen platform and on a real X server (Xvfb) at scale 1 and 2, the program end
# to end under Xvfb without a window manager, with openbox and with xfwm4, and under Wayland in
# weston; then all of it again with the software extended type in place of the x87 (the same
# digits must come out); the engine, batch and window cross-built for arm64 and run under qemu;
# then again with AddressSanitizer and UndefinedBehaviorSanitizer, and the window's worker thread
# and the Python module's table threads under ThreadSanitizer; then the web edition in headless
# Chromium and Firefox and its engine under Node against the native build; then a short run of each
# fuzzer; then the Debian packages, built, checked, installed, used and removed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# A preset's suite, leaving out the tests named by the pattern given; the end-to-end runs come last,
# one at a time, as a person works one desktop. Every test runs once: one that passes only on a
# second try hides a fault.
suite() {
    ctest --preset "$1" -j2 -E "end_to_end${2:+|$2}"
    ctest --preset "$1" -R end_to_end
}

cmake --preset default >/dev/null
cmake --build --preset default
suite default

# The differential test again: the soft build's 128-bit primitives go by 64-bit words, as in
# WebAssembly, and are compared with the x87 only here.
cmake --preset soft >/dev/null
cmake --build --preset soft
suite soft

# arm64, cross-built with Debian's aarch64 toolchain: the engine, batch and offscreen window tests
# run under qemu-aarch64. The preset leaves out the test that sums a billion terms (six minutes
# under emulation), the README's batch example, whose standard answers take their last digits from
# the platform's C library, and the window tests on an X server, which pass under qemu too but
# repeat the offscreen ones; all three run natively above.
cmake --preset arm64 >/dev/null
cmake --build --preset arm64
ctest --preset arm64 -j2

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
suite sanitize

# ThreadSanitizer where threads meet: a calculation on its worker thread while the user-interface
# thread takes a new locale, and a table's rows on the Python module's threads. Qt itself is not
# instrumented, so only what our own code reads and writes is judged.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target window_tests python_rows_tests
ctest --preset tsan -R "window_thread_sanitizer|^AnswerTable\."

# The web edition: built as it is served, then driven in Debian's Chromium and Firefox ESR by
# puppeteer-core (the version the lockfile pins, as axe-core's and Lighthouse's, which scores the
# served site in Chromium), and its engine's texts compared with the native build's. Only the test
# files run: measure.mjs is for measuring by hand.
scripts/web.sh --build-only
(cd web/test && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1 ./*.test.mjs)

scripts/fuzz.sh 20

# The Debian package: built, checked with lintian, installed, used and removed.
tests/package/package_test.sh
