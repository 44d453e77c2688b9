#!/bin/sh
# Renders the main window's icons from the drawings in src/ at 96 x 96, four
# pixels to a unit of their 24 x 24 grid, so they stay sharp at 16, 24, 32 and
# 48 pixels. They are drawn in the icons' reference black, their "On" pictures
# in the reference cyan, so the icon engine gives them the theme's colours.
# lensClean is the camera calibration picture and lives in res/rureredi.
# Run here after changing a drawing; the window tests compare every picture
# with its drawing.
set -eu
cd "$(dirname "$0")"
for svg in src/*.svg; do
    name=$(basename "$svg" .svg)
    case "$name" in
        lensClean) out="../rureredi/$name.png" ;;
        *) out="$name.png" ;;
    esac
    rsvg-convert -w 96 -h 96 "$svg" -o "$out"
done
