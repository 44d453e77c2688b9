#!/usr/bin/env python3
"""Writes the mesh fixtures: one 10 x 20 x 30 mm box in every format the
mesh import reads, plus the multi-object variants (big-endian PLY, OBJ
groups, several 3MF build items, AMF constellations). Run it here:
    python3 make-fixtures.py
The files are small and committed; rerun only to change them."""
import struct
import zipfile

V = [(0, 0, 0), (10, 0, 0), (10, 20, 0), (0, 20, 0),
     (0, 0, 30), (10, 0, 30), (10, 20, 30), (0, 20, 30)]
# Quads wound outwards.
QUADS = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4),
         (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
TRIS = [t for q in QUADS for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3]))]


def normal(t):
    a, b, c = (V[i] for i in t)
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = sum(x * x for x in n) ** 0.5
    return [x / length for x in n]


def write(name, data, mode='w'):
    with open(name, mode) as f:
        f.write(data)


def stl():
    out = ['solid cube\n']
    for t in TRIS:
        out.append('  facet normal %g %g %g\n    outer loop\n' % tuple(normal(t)))
        for i in t:
            out.append('      vertex %g %g %g\n' % V[i])
        out.append('    endloop\n  endfacet\n')
    out.append('endsolid cube\n')
    write('cube-ascii.stl', ''.join(out))
    # The header begins "solid " on purpose: the length decides.
    b = bytearray(b'solid binary cube'.ljust(80, b' '))
    b += struct.pack('<I', len(TRIS))
    for t in TRIS:
        b += struct.pack('<3f', *normal(t))
        for i in t:
            b += struct.pack('<3f', *V[i])
        b += struct.pack('<H', 0)
    write('cube-binary.stl', bytes(b), 'wb')


def obj():
    lines = ['# cube\n', 'o cube\n'] + ['v %g %g %g\n' % v for v in V]
    lines += ['f %s\n' % ' '.join(str(i + 1) for i in q) for q in QUADS]
    write('cube.obj', ''.join(lines))
    # Two objects, three faces each, the second with negative references.
    lines = ['v %g %g %g\n' % v for v in V] + ['o bottom\n']
    lines += ['f %s\n' % ' '.join(str(i + 1) for i in q) for q in QUADS[:3]]
    lines += ['o top\n', 'g a\n', 'g b\n']
    lines += ['f %s\n' % ' '.join(str(i - 8) for i in q) for q in QUADS[3:]]
    write('cube-groups.obj', ''.join(lines))


def off():
    lines = ['OFF\n', '# box\n', '8 6 12\n'] + ['%g %g %g\n' % v for v in V]
    lines += ['4 %s\n' % ' '.join(str(i) for i in q) for q in QUADS]
    write('cube.off', ''.join(lines))
    lines = ['COFF\n', '8 6 12\n'] + ['%g %g %g 255 0 0 255\n' % v for v in V]
    lines += ['4 %s 0 255 0\n' % ' '.join(str(i) for i in q) for q in QUADS]
    write('cube-colour.off', ''.join(lines))


def ply():
    def header(fmt):
        return ('ply\nformat %s 1.0\ncomment box\nelement vertex 8\n'
                'property float x\nproperty float y\nproperty float z\n'
                'element face 6\nproperty list uchar int vertex_indices\nend_header\n' % fmt)
    text = header('ascii') + ''.join('%g %g %g\n' % v for v in V)
    text += ''.join('4 %s\n' % ' '.join(str(i) for i in q) for q in QUADS)
    write('cube-ascii.ply', text)
    for name, fmt, e in (('cube-le.ply', 'binary_little_endian', '<'),
                         ('cube-be.ply', 'binary_big_endian', '>')):
        b = bytearray(header(fmt).encode())
        for v in V:
            b += struct.pack(e + '3f', *v)
        for q in QUADS:
            b += struct.pack(e + 'B4i', 4, *q)
        write(name, bytes(b), 'wb')


def model_xml(objects, items, unit='millimeter'):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<model unit="%s" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">\n' % unit,
           ' <resources>\n']
    for oid, body in objects:
        out.append('  <object id="%d" type="model">\n%s  </object>\n' % (oid, body))
    out.append(' </resources>\n <build>\n')
    for oid, transform in items:
        t = ' transform="%s"' % transform if transform else ''
        out.append('  <item objectid="%d"%s/>\n' % (oid, t))
    out.append(' </build>\n</model>\n')
    return ''.join(out)


def mesh_xml():
    out = ['   <mesh>\n    <vertices>\n']
    out += ['     <vertex x="%g" y="%g" z="%g"/>\n' % v for v in V]
    out.append('    </vertices>\n    <triangles>\n')
    out += ['     <triangle v1="%d" v2="%d" v3="%d"/>\n' % t for t in TRIS]
    out.append('    </triangles>\n   </mesh>\n')
    return ''.join(out)


def package(name, part_name, xml):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types/>')
        z.writestr(part_name, xml)


def threemf():
    package('cube.3mf', '3D/3dmodel.model', model_xml([(1, mesh_xml())], [(1, '')]))
    # One object twice, the second copy 50 mm along x, and an assembly
    # object that only refers to it.
    multi = model_xml([(1, mesh_xml()),
                       (2, '   <components><component objectid="1" transform="1 0 0 0 1 0 0 0 1 0 50 0"/></components>\n')],
                      [(1, ''), (1, '1 0 0 0 1 0 0 0 1 50 0 0'), (2, '')])
    package('cube-multi.3mf', '3D/3dmodel.model', multi)
    # The model part under another name, found by the scan.
    package('cube-other-part.3mf', '3D/other.model', model_xml([(1, mesh_xml())], [(1, '')]))
    # Only a part whose name merely contains the standard one: not tried.
    package('cube-nested-name.3mf', 'Other/3dmodel.model', model_xml([(1, mesh_xml())], [(1, '')]))
    # The standard part and a second one: a cancelled import tries only the first.
    with zipfile.ZipFile('cube-two-parts.3mf', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('3D/3dmodel.model', model_xml([(1, mesh_xml())], [(1, '')]))
        z.writestr('3D/second.model', model_xml([(1, mesh_xml())], [(1, '')]))


def amf_object(oid, dx=0):
    out = ['  <object id="%s">\n   <mesh>\n    <vertices>\n' % oid]
    for v in V:
        out.append('     <vertex><coordinates><x>%g</x><y>%g</y><z>%g</z></coordinates></vertex>\n'
                   % (v[0] + dx, v[1], v[2]))
    out.append('    </vertices>\n    <volume materialid="2">\n')
    for t in TRIS:
        out.append('     <triangle><v1>%d</v1><v2>%d</v2><v3>%d</v3></triangle>\n' % t)
    out.append('    </volume>\n   </mesh>\n  </object>\n')
    return ''.join(out)


def amf():
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<amf unit="millimeter">\n'
    material = ('  <material id="2"><color><r>1</r><g>0.5</g><b>0</b></color></material>\n')
    write('cube.amf', head + amf_object('1') + material + '</amf>\n')
    constellation = ('  <constellation id="all">\n'
                     '   <instance objectid="1"/>\n'
                     '   <instance objectid="1"><deltax>50</deltax></instance>\n'
                     '  </constellation>\n')
    write('cube-multi.amf', head + amf_object('1') + amf_object('2') + constellation + material + '</amf>\n')


stl()
obj()
off()
ply()
threemf()
amf()
