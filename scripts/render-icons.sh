#!/usr/bin/env bash
# Renders the PNG icons from the scalable one (needs librsvg2-bin). The PNGs are kept in the tree,
# so that building needs no SVG renderer; run this after changing resources/icons/meandiff.svg.
# 192 and 512 are the web edition's.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 32 48 64 128 192 256 512; do
    rsvg-convert -w "$size" -h "$size" meandiff.svg -o "meandiff-$size.png"
done
# The maskable one: the same drawing on a white square, small enough that its corners stay within
# the middle circle of 80 %, the part that every launcher's mask keeps.
sed -e 's#viewBox="0 0 32 32">#viewBox="-12 -12 56 56"><rect x="-12" y="-12" width="56" height="56" fill="\#ffffff"/>#' \
    meandiff.svg | rsvg-convert -w 512 -h 512 -o meandiff-maskable-512.png
