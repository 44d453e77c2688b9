#!/usr/bin/env python3
"""Writes the Ruida and SignCut Pro fixtures from their documented layouts."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lstring(data):
    return bytes([len(data)]) + data


def ruida(name, version=b"RDFILEVER8.0.01", second=b"Job1", walk=True, cut=None):
    h = lstring(version)
    h += bytes([1, 2, 3, 4])
    h += struct.pack("<dd", 100.0, 200.0)
    h += struct.pack("<i", 7)
    h += struct.pack("<d", 1.5)
    h += struct.pack("<h", -2)
    h += struct.pack("<i", 9)
    h += struct.pack("<4d", 1, 2, 3, 4)
    h += struct.pack("<3i", 10, 11, 12)
    h += struct.pack("<2d", 5, 6)
    h += bytes([8])
    h += struct.pack("<i", 13)
    h += lstring(second)
    h += struct.pack("<7d", *range(7))
    h += struct.pack("<i", 14)
    h += struct.pack("<d", 7.5)
    h += struct.pack("<i", 15)
    h += struct.pack("<7d", *range(7, 14))
    assert len(h) == 248 + len(second)
    body = b""
    if walk:
        # c, d x5, s, c x2, i x3, s, c x2, i x2, s, c, i x3, d x5, i, d x5, i,
        # d x3, i, d x2, i, d x9, i x2, d x10, i x2, d x3, i x2, d, i, s, b, d, i
        walk_fields = "c d5 s c2 i3 s c2 i2 s c i3 d5 i d5 i d3 i d2 i d9 i2 d10 i2 d3 i2 d i s b d i"
        n = 0
        for field in walk_fields.split():
            tag, count = field[0], int(field[1:] or 1)
            for _ in range(count):
                n += 1
                if tag == "d":
                    body += struct.pack("<d", n + 0.25)
                elif tag == "i":
                    body += struct.pack("<i", n)
                elif tag == "s":
                    body += struct.pack("<h", n)
                elif tag == "b":
                    body += bytes([n])
                else:
                    body += lstring(b"L%d" % n)
        body += struct.pack("<2d", 0.5, 1.5)
    data = h + body
    if cut is not None:
        data = data[:cut]
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def node(x, y, b1=None, b2=None, status=0, prev=None):
    # Without controls of its own the segment to this node is a line: bez1
    # at the previous node, bez2 at this one.
    b1 = b1 or prev or (x, y)
    b2 = b2 or (x, y)
    return ('<Node status="%d" point="%g;%g" bez1="%g;%g" bez2="%g;%g"/>'
            % (status, x, y, b1[0], b1[1], b2[0], b2[1]))


def signcut():
    corners = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]
    square = [node(*p, prev=corners[i - 1] if i else None) for i, p in enumerate(corners)]
    # One cubic: bez1 is the first node's outgoing control, bez2 the
    # second node's incoming one.
    curve = [node(20, 0), node(30, 0, b1=(23, 5), b2=(27, 5))]
    single = [node(50, 50)]
    paths = "".join("<Path><Nodes>%s</Nodes></Path>" % "".join(p) for p in (square, curve, single))
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<SignCut Version="2.1">\n'
            ' <Path><Nodes>%s%s</Nodes></Path>\n'
            ' <Image>\n  <Scale x="2" y="0.5"/>\n  <Paths>%s</Paths>\n </Image>\n'
            '</SignCut>\n') % (node(90, 90), node(95, 95, prev=(90, 90)), paths)
    with open(os.path.join(HERE, "drawing.scpro2"), "w") as f:
        f.write(text)


ruida("job.rld")
ruida("header_only.rld", walk=False)
ruida("other_version.rld", version=b"RDFILEVER7.0.01")
ruida("cut_header.rld", walk=False, cut=200)
signcut()
