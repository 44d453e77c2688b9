#!/bin/sh
# Regenerates the SVG text and picture fixtures (Debian packages inkscape and
# librsvg2-bin; neither is needed to build or test). The source drawing holds
# a text with a tspan in Liberation Sans and a 100 x 50 pixel PNG embedded as
# data, stretched into a 20 x 20 box and clipped; Inkscape keeps both as they
# are, cairo writes the text as outlines and wraps the picture in a pattern.
set -eu
cd "$(dirname "$0")"
png=$(/usr/bin/python3 - <<'PY'
import base64, struct, zlib
w, h = 100, 50
raw = b""
for y in range(h):
    raw += b"\0" + b"".join(bytes([255, 0, 0]) if x < 50 else bytes([0, 0, 255]) for x in range(w))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
print(base64.b64encode(png).decode())
PY
)
cat > source.svg <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100mm" height="60mm" viewBox="0 0 100 60">
  <defs>
    <clipPath id="round"><circle cx="60" cy="20" r="9"/></clipPath>
  </defs>
  <text id="greeting" x="5" y="20" font-family="Liberation Sans" font-size="8" fill="#a00000">Hello<tspan id="second" fill="#0000a0">World</tspan></text>
  <text id="spread" x="5 15 25" y="40" font-family="Liberation Sans" font-size="6" fill="#00a000">abc</text>
  <image id="picture" x="50" y="10" width="20" height="20" preserveAspectRatio="none" clip-path="url(#round)" xlink:href="data:image/png;base64,$png"/>
</svg>
SVG
inkscape --export-type=svg --export-filename=inkscape-text-image.svg source.svg
rsvg-convert -f svg -o rsvg-text-image.svg source.svg
rm source.svg
