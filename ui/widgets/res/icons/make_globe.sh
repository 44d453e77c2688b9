#!/bin/sh
# Renders the help dialog's language mark from its drawing in src/.
# Run here after changing the drawing.
set -eu
cd "$(dirname "$0")"
rsvg-convert -w 128 -h 128 src/globe-128.svg -o globe-128.png
