#!/usr/bin/python3
"""Writes the DXF fixtures of the DXF import tests and what each must import.

Run from this folder (needs python3-ezdxf, librsvg2-bin and pstoedit):
    ./make_fixtures.py
Each drawing.dxf gets a drawing.expected beside it: the bounds of everything
but texts, in millimetres after the $EXTMIN shift, and the layer colours.
"""

import json
import math
import os
import subprocess

import ezdxf
from ezdxf import bbox, disassemble
from ezdxf.math import Vec3

TEXT_TYPES = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF"}
UNIT_MM = {1: 25.4, 4: 1.0, 0: 1.0}


def geometry_bounds(doc):
    """Bounds of the geometry the importer draws: texts and the off layer left out."""
    off = {layer.dxf.name.upper() for layer in doc.layers if not layer.is_on()}
    msp = doc.modelspace()
    flat = [e for e in disassemble.recursive_decompose(msp)
            if e.dxftype() not in TEXT_TYPES and e.dxf.get("layer", "0").upper() not in off]
    return bbox.extents(flat, flatten=1e-4)


def expected_bounds(path):
    """What the importer must give: the bounds moved by a usable $EXTMIN and
    scaled by $INSUNITS, both as the saved file holds them."""
    doc = ezdxf.readfile(path)
    box = geometry_bounds(doc)
    shift = (0.0, 0.0)
    ext_min = doc.header.get("$EXTMIN", None)
    ext_max = doc.header.get("$EXTMAX", None)
    if ext_min is not None and ext_max is not None:
        if (ext_max[0] >= ext_min[0] and ext_max[1] >= ext_min[1]
                and ext_max[0] - ext_min[0] <= 1e8 and ext_max[1] - ext_min[1] <= 1e8):
            shift = (ext_min[0], ext_min[1])
    scale = UNIT_MM.get(doc.header.get("$INSUNITS", 0), 1.0)
    return [(box.extmin.x - shift[0]) * scale, (box.extmin.y - shift[1]) * scale,
            (box.extmax.x - shift[0]) * scale, (box.extmax.y - shift[1]) * scale]


def write_expected(name, colours):
    with open(name + ".expected", "w") as f:
        json.dump({"bounds": expected_bounds(name + ".dxf"), "colours": colours}, f)
        f.write("\n")


def finish(doc, name, colours):
    box = geometry_bounds(doc)
    # The model space keeps the extents that the header gets on saving.
    msp = doc.modelspace()
    msp.dxf.extmin = Vec3(box.extmin.x, box.extmin.y, 0)
    msp.dxf.extmax = Vec3(box.extmax.x, box.extmax.y, 0)
    doc.header["$EXTMIN"] = Vec3(box.extmin.x, box.extmin.y, 0)
    doc.header["$EXTMAX"] = Vec3(box.extmax.x, box.extmax.y, 0)
    doc.saveas(name + ".dxf")
    write_expected(name, colours)


def layers(doc, true_colour):
    doc.layers.add("RED", color=1)
    doc.layers.add("BLUE", color=5)
    off = doc.layers.add("HIDDEN", color=3)
    off.off()
    colours = [[255, 0, 0], [0, 0, 255]]
    if true_colour:
        orange = doc.layers.add("ORANGE", color=2)
        orange.rgb = (255, 128, 0)
        colours.append([255, 128, 0])
    return colours


def dashes(doc):
    doc.linetypes.add("QMDASH", pattern=[0.75, 0.5, -0.25], description="Dash __ __ __")


def common(doc, msp, colour_layer):
    dashes(doc)
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "RED", "linetype": "QMDASH"})
    msp.add_line((0, 20), (5, 30), dxfattribs={"layer": "HIDDEN"})
    msp.add_circle((5, 5), 2.5, dxfattribs={"layer": "BLUE"})
    msp.add_arc((20, 5), 3, 350, 100, dxfattribs={"layer": colour_layer})
    msp.add_text("Hello", dxfattribs={"height": 2.5, "layer": "RED"}).set_placement((0, -5))
    poly = msp.add_polyline2d([(30, 0), (35, 0), (35, 5)], dxfattribs={"layer": "BLUE"})
    poly.vertices[0].dxf.bulge = 0.5
    poly.close(True)
    mesh = msp.add_polyface(dxfattribs={"layer": "RED"})
    mesh.append_face([(40, 0, 0), (44, 0, 0), (44, 4, 0), (40, 4, 0)])
    mesh.append_face([(44, 0, 0), (46, 2, 0), (44, 4, 0)])
    mesh.optimize()

    inner = doc.blocks.new("INNER", base_point=(1, 1))
    inner.add_line((1, 1), (3, 1))
    inner.add_circle((2, 2), 1, dxfattribs={"layer": "BLUE"})
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("INNER", (0, 0), dxfattribs={"xscale": 2, "yscale": 1.5, "rotation": 30})
    outer.add_blockref("INNER", (6, 0))
    outer.add_attdef("TAG", (0, -2), dxfattribs={"height": 1})
    ref = msp.add_blockref("OUTER", (50, 10), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    ref.add_attrib("TAG", "A1", (50, 9), dxfattribs={"height": 0.5, "layer": "RED"})
    msp.add_blockref("OUTER", (60, 10), dxfattribs={"rotation": 90})


def modern(doc, msp, colour_layer):
    msp.add_ellipse((70, 5), major_axis=(4, 1), ratio=0.5, dxfattribs={"layer": "BLUE"})
    msp.add_ellipse((80, 5), major_axis=(0, 3), ratio=0.4, start_param=0, end_param=math.pi,
                    dxfattribs={"layer": "RED"})
    msp.add_open_spline([(0, 40), (5, 48), (10, 36), (15, 44), (20, 40)], degree=3,
                        dxfattribs={"layer": colour_layer})
    # Rising in both axes, so its bounds are those of its end points.
    msp.add_rational_spline([(30, 40), (35, 42), (40, 45), (45, 50)], [1, 0.5, 2, 1], degree=3,
                            dxfattribs={"layer": "BLUE"})
    lw = msp.add_lwpolyline([(50, 40, 0, 0, 1), (60, 40, 0, 0, 0), (60, 45, 0, 0, -0.4), (50, 45)],
                            format="xyseb", dxfattribs={"layer": "RED"})
    lw.closed = True
    msp.add_mtext("First line\\PSecond", dxfattribs={"char_height": 2, "width": 30, "insert": (0, 60),
                                                     "attachment_point": 5, "layer": "BLUE"})


def write(version, name, modern_entities, true_colour):
    doc = ezdxf.new(version, setup=False)
    doc.header["$INSUNITS"] = 1
    msp = doc.modelspace()
    colours = layers(doc, true_colour)
    colour_layer = "ORANGE" if true_colour else "RED"
    common(doc, msp, colour_layer)
    if modern_entities:
        modern(doc, msp, colour_layer)
    if version == "R2018":
        # The object coordinate system of extrusion (0, 0, -1) mirrors x.
        msp.add_circle((10, 5), 1, dxfattribs={"extrusion": (0, 0, -1), "layer": "BLUE"})
    finish(doc, name, colours)


def from_postscript():
    svg = """<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120" viewBox="0 0 200 120">
 <path d="M10 100 C 40 10, 90 10, 120 100" fill="none" stroke="#ff0000" stroke-width="1"/>
 <path d="M20 20 L 180 20" fill="none" stroke="#0000ff" stroke-width="1" stroke-dasharray="8 4"/>
 <path d="M140 60 C 150 30, 190 30, 190 90 S 150 110, 140 60 Z" fill="none" stroke="#000000"/>
</svg>
"""
    with open("pstoedit_source.svg", "w") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-f", "eps", "-o", "pstoedit_source.eps", "pstoedit_source.svg"], check=True)
    subprocess.run(["pstoedit", "-q", "-f", "dxf_14", "pstoedit_source.eps", "pstoedit_r14.dxf"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove("pstoedit_source.eps")
    os.remove("pstoedit_source.svg")
    write_expected("pstoedit_r14", [])


if __name__ == "__main__":
    write("R12", "ezdxf_r12", False, False)
    write("R2000", "ezdxf_r2000", True, False)
    write("R2007", "ezdxf_r2007", True, True)
    write("R2018", "ezdxf_r2018", True, True)
    from_postscript()
