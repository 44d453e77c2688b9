#!/bin/sh
# Writes the box from cube.scad through other programs' writers (Debian
# packages openscad, admesh, python3-meshio), and each file's triangle count
# and bounds as the independent reader of assimp-utils sees them (*.assimp).
# Run it here: sh make-fixtures.sh
set -e
for f in stl off amf 3mf; do openscad -q -o cube-openscad.$f cube.scad; done
admesh --write-binary-stl=cube-admesh-binary.stl cube-openscad.stl >/dev/null
admesh --write-ascii-stl=cube-admesh-ascii.stl cube-openscad.stl >/dev/null
# Points as 32-bit floats: the layout mesh importers commonly expect of PLY.
convert() {
    /usr/bin/python3 - "$@" <<'PY'
import sys, meshio
m = meshio.read(sys.argv[1])
m.points = m.points.astype('float32')
for c in m.cells:
    c.data = c.data.astype('int32')
kw = {'binary': sys.argv[3] == 'binary'} if sys.argv[2].endswith('.ply') else {}
meshio.write(sys.argv[2], m, **kw)
PY
}
convert cube-openscad.stl cube-meshio-binary.ply binary
convert cube-openscad.stl cube-meshio-ascii.ply ascii
convert cube-openscad.stl cube-meshio.obj -
convert cube-openscad.stl cube-meshio.off -
for f in cube-openscad.* cube-admesh-* cube-meshio*; do
    assimp info "$f" 2>/dev/null | grep -E "^(Faces|Minimum point|Maximum point)" > "$f.assimp" || true
done
