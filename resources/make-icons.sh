#!/usr/bin/env bash
# Draws the application icon (a white wrench on a rounded tile in the accent colour) once at
# 1024 px and writes the six committed sizes. Run by hand after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
accent='#2f6bff'
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
/usr/bin/convert -size 1024x1024 xc:none \
  -fill "$accent" -draw 'roundrectangle 40,40 984,984 210,210' \
  -stroke white -strokewidth 150 -draw 'stroke-linecap round line 290,734 560,464' -stroke none \
  -fill white -draw 'circle 640,384 640,174' \
  -fill "$accent" -draw 'polygon 707,423 601,317 771,147 877,253' -draw 'circle 654,370 654,295' \
  "$master"
for size in 16 24 32 48 64 256; do
  /usr/bin/convert "$master" -filter Lanczos -resize "${size}x${size}" -strip \
    "PNG32:icons/kitbench-$size.png"
done
