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
# Pictures: small PNG, JPEG and fax TIFF files (make-images.py needs Python's
# imaging library), placed in an SVG for cairo, or wrapped whole by img2pdf
# (JPEG stays DCT, the Group 4 TIFF stays CCITT). Needs img2pdf and tiffcp.
python3 make-images.py
tiffcp -c g4 fax-raw.tif fax.tif
b() { base64 -w0 "$1"; }
cat > images.svg <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100mm" height="50mm" viewBox="0 0 100 50">
  <image x="10" y="10" width="40" height="20" xlink:href="data:image/png;base64,$(b gray.png)"/>
  <image x="60" y="10" width="20" height="20" xlink:href="data:image/png;base64,$(b rgb.png)"/>
  <image x="60" y="32" width="10" height="10" xlink:href="data:image/png;base64,$(b alpha.png)"/>
</svg>
SVG
rsvg-convert -f pdf -o images.pdf images.svg
img2pdf photo.jpg -o jpeg.pdf
img2pdf fax.tif -o ccitt.pdf
rm -f gray.png rgb.png alpha.png photo.jpg fax-raw.tif fax.tif images.svg
