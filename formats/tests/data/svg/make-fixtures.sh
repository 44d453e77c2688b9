#!/bin/sh
# Regenerates the SVG fixtures from the hand-written drawings in sources/ with
# the producers' own command-line tools (Debian packages inkscape and
# librsvg2-bin; neither is needed to build or test). Each fixture gets a
# .query file beside it: the producer's bounds of every item in document
# order (id, x, y, width, height in 96-per-inch pixels, y downwards), which
# the fixture tests compare with the import.
set -eu
cd "$(dirname "$0")"

inkscape --export-plain-svg --export-filename=inkscape-plain-shapes.svg sources/shapes.svg
inkscape --export-plain-svg --export-filename=inkscape-plain-layers.svg sources/layers.svg
# Inkscape's own format keeps the layers, the arc attributes and the uses.
inkscape --export-type=svg --export-filename=inkscape-layers.svg sources/layers.svg
# Cairo writes every shape as a path, text as outlines and colours as rgb(%).
rsvg-convert -f svg -o rsvg-shapes.svg sources/shapes.svg
rsvg-convert -f svg -o rsvg-layers.svg sources/layers.svg
rsvg-convert -f svg -o rsvg-text.svg sources/text.svg

for f in inkscape-plain-shapes inkscape-plain-layers inkscape-layers rsvg-shapes rsvg-layers rsvg-text; do
    inkscape --query-all "$f.svg" > "$f.query"
done
