#!/bin/sh
# Renders the import windows' tool icons from the drawings in src/ at
# 128 x 128. They are drawn in the icons' reference black (with the accent
# cyan where a face stands out), so the icon engine gives them the theme's
# colours. The two padlocks are the main window's lock icons as well: they
# go to mainwindow/res/icons. Run here after changing a drawing.
set -eu
cd "$(dirname "$0")"
for svg in src/*.svg; do
    name=$(basename "$svg" .svg)
    case "$name" in
        padlock-*) out="../../../../mainwindow/res/icons/$name.png" ;;
        *) out="$name.png" ;;
    esac
    rsvg-convert -w 128 -h 128 "$svg" -o "$out"
done
