#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the scalable drawing. The PNG files are
# committed, so a build needs no SVG renderer: run this only after changing the drawing.
#
#   data/icons/make_pngs.sh        (needs rsvg-convert, Debian package librsvg2-bin)
set -euo pipefail
cd "$(dirname "$0")/hicolor"

icon=io.github.tessaroy.Tessaroy
for size in 16 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "scalable/apps/$icon.svg" -o "${size}x${size}/apps/$icon.png"
done
