#!/bin/sh
# Remakes the PDF fixtures from shapes.svg and tri.ps (run once by hand; the
# tests read only the committed files). Needs rsvg-convert, inkscape, qpdf
# and ghostscript.
set -e
cd "$(dirname "$0")"
rsvg-convert -f pdf -o cairo.pdf shapes.svg
inkscape shapes.svg --export-type=pdf --export-filename=inkscape.pdf
qpdf --object-streams=generate cairo.pdf objstreams.pdf
qpdf --stream-data=uncompress cairo.pdf uncompressed.pdf
qpdf --encrypt "" "" 256 -- cairo.pdf encrypted.pdf
qpdf --empty --pages cairo.pdf cairo.pdf cairo.pdf -- threepages.pdf
ps2pdf tri.ps ghostscript.pdf
