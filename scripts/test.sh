#!/usr/bin/env bash
# Builds meandiff and runs every test: the engine, the window on Qt's offscreen platform and on a
# real X server (Xvfb), the program end to end under Xvfb; then all of it again with
# AddressSanitizer and UndefinedBehaviorSanitizer; then a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j2

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j2

scripts/fuzz.sh 20
