#!/usr/bin/env bash
# Renders the PNG icons from the scalable one (needs librsvg2-bin). The PNGs are kept in the tree,
# so that building needs no SVG renderer; run this after changing resources/icons/meandiff.svg.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" meandiff.svg -o "meandiff-$size.png"
done
