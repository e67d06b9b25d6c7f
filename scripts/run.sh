#!/usr/bin/env bash
# Builds meandiff and starts the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run
cmake --preset default >/dev/null
cmake --build --preset default --target meandiff
exec build/app/meandiff
