#!/bin/sh
# Remakes the EPS and Illustrator fixtures from drawing.svg (run once by hand;
# the tests read only the committed files). Needs rsvg-convert, inkscape,
# pstoedit, epstool, ghostscript, groff, zstd and python3.
set -e
cd "$(dirname "$0")"
rsvg-convert -f eps -o cairo.eps drawing.svg
inkscape drawing.svg --export-type=eps --export-filename=inkscape.eps
pstoedit -f ps2ai cairo.eps ps2ai.eps
pstoedit -f plot-ai cairo.eps plot.ai
epstool --add-tiff-preview --device tiffg3 cairo.eps dos.eps
printf '.PS\nbox wid 1 ht 0.5\nmove\ncircle rad 0.25\nmove\nline right 1 up 0.5\n.PE\n' | groff -p -Tps > groff-pic.ps
# Ellipses, circles and lines of four producers that build paths under a
# matrix they set back before stroking (also needs graphviz, fig2dev and
# plotutils).
shapes='.PS\nellipse wid 1.5 ht 0.6\nmove\ncircle rad 0.3\nmove\nline right 1 up 0.5\nmove\nbox wid 1 ht 0.5\n.PE\n'
printf "$(printf "$shapes" | sed 's/^line /line dashed /')" | groff -p -Tps > groff-shapes.ps
printf "$shapes" | pic2plot -T ps > plotutils-idraw.ps
printf '0 0\n1 1\n2 0.5\n3 2\n' | graph -T ps > plotutils-graph.ps
printf 'digraph G { a -> b; c [shape=circle]; d [shape=box]; a -> d }\n' | dot -Tps > graphviz.ps
printf '#FIG 3.2\nPortrait\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n%s\n%s\n%s\n\t 1200 4200 6000 4800\n%s\n\t %s\n' \
    '1 1 0 1 0 7 50 -1 -1 0.000 1 0.0000 2400 2400 1200 600 1200 1800 3600 3000' \
    '1 3 0 1 0 7 50 -1 -1 0.000 1 0.0000 6000 2400 600 600 6000 2400 6600 2400' \
    '2 1 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 2' '2 2 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 5' \
    '1200 5400 3600 5400 3600 6600 1200 6600 1200 5400' > /tmp/shapes.fig
fig2dev -L eps /tmp/shapes.fig fig2dev.eps
# No program at hand writes compressed Illustrator bodies or PDF files with
# embedded Illustrator data: build them around plot.ai.
zstd -q -f -19 plot.ai -o /tmp/plot.ai.zst
python3 - <<'PY'
import json, re, subprocess, zlib

def gs_bbox(name):
    out = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", name],
                         capture_output=True, text=True).stderr
    return [float(v) for v in re.search(r"%%HiResBoundingBox: (\S+) (\S+) (\S+) (\S+)", out).groups()]

def header_box(name):
    box = None
    for line in open(name, "rb").read().decode("latin-1").splitlines():
        m = re.match(r"%%(?:HiRes)?BoundingBox:\s*(\S+) (\S+) (\S+) (\S+)", line)
        if m and m.group(1) != "(atend)":
            box = [float(v) for v in m.groups()]
        if line.startswith("%%EndComments"):
            break
    return box

plot = open("plot.ai", "rb").read()
header = b"%!PS-Adobe-3.0\n%%Creator: make-fixtures.sh\n%AI5_FileFormat 14.0\n%%EndComments\n"
open("plot-zlib.ai", "wb").write(header + b"%AI12_CompressedData" + zlib.compress(plot, 9) + b"\n%%EOF\n")
open("plot-zstd.ai", "wb").write(header + b"%AI24_ZStandard_Data" + open("/tmp/plot.ai.zst", "rb").read())

# A PDF page whose own content is a small square, with the drawing in its
# Illustrator private data: the metadata stream and two data streams, the
# first of them Flate-compressed.
packed = b"%AI12_CompressedData" + zlib.compress(plot, 9)
half = len(packed) // 2
content = b"0 0 m 10 0 l 10 10 l 0 10 l h f\n"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
    b"/PieceInfo << /Illustrator << /Private 5 0 R >> >> >>",
    (b"<< /Length %d >>" % len(content), content),
    b"<< /AIMetaData 6 0 R /AIPrivateData1 7 0 R /AIPrivateData2 8 0 R /NumBlock 2 >>",
    (b"<< /Length %d >>" % len(header), header),
    (b"<< /Length %d /Filter /FlateDecode >>" % len(zlib.compress(packed[:half])), zlib.compress(packed[:half])),
    (b"<< /Length %d >>" % (len(packed) - half), packed[half:]),
]
pdf = b"%PDF-1.4\n"
offsets = []
for i, o in enumerate(objects, 1):
    offsets.append(len(pdf))
    if isinstance(o, tuple):
        pdf += b"%d 0 obj\n%s\nstream\n%s\nendstream\nendobj\n" % (i, o[0], o[1])
    else:
        pdf += b"%d 0 obj\n%s\nendobj\n" % (i, o)
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for off in offsets:
    pdf += b"%010d 00000 n \n" % off
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open("plot-embedded.pdf", "wb").write(pdf)

# The expected bounds in millimetres: what Ghostscript's bbox device finds
# painted, less the lower corner of the file's own header box (which the
# import puts at the origin). Illustrator files need their procedure sets
# to run, so their marks are measured on the EPS they were made from.
mm = 25.4 / 72
expected = {}
for name, source, boxfile in [("cairo.eps", "cairo.eps", "cairo.eps"), ("inkscape.eps", "inkscape.eps", "inkscape.eps"),
                              ("ps2ai.eps", "ps2ai.eps", "ps2ai.eps"), ("dos.eps", "cairo.eps", "cairo.eps"),
                              ("plot.ai", "cairo.eps", "plot.ai"), ("plot-zlib.ai", "cairo.eps", "plot.ai"),
                              ("plot-zstd.ai", "cairo.eps", "plot.ai"), ("plot-embedded.pdf", "cairo.eps", "plot.ai")]:
    b = gs_bbox(source)
    h = header_box(boxfile)
    expected[name] = [round((b[0] - h[0]) * mm, 4), round((b[1] - h[1]) * mm, 4),
                      round((b[2] - h[0]) * mm, 4), round((b[3] - h[1]) * mm, 4)]
json.dump(expected, open("expected.json", "w"), indent=1, sort_keys=True)
PY
rm -f /tmp/plot.ai.zst
