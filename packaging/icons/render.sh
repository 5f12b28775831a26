#!/usr/bin/env bash
# Renders the PNG icons from the SVG drawings in scalable/. The PNGs are kept
# in the repository so that building needs no SVG renderer; run this (it needs
# rsvg-convert from librsvg2-bin) after changing a drawing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for svg in "$here"/scalable/*.svg; do
  name="$(basename "$svg" .svg)"
  for size in 48 128; do
    mkdir -p "$here/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/${size}x${size}/$name.png"
  done
done
