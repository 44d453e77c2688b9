#!/usr/bin/env python3
"""Draws the flute entry and exit pictures from the ramp shapes the cut
builder follows (cnc/RampProfile.cpp, RampShapeValue), then renders them to
the 64 x 64 pictures beside this script. The stock surface is drawn in the
icons' reference black, the cut in the reference cyan, so the icon engine
gives both the theme's colours. Run here after changing a shape."""
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
HALF_PI = math.pi / 2

SHAPES = {
    'Ramp': lambda t: t,
    'Fall': lambda t: -math.cos(t * HALF_PI + HALF_PI),
    'Arc': lambda t: 1 - math.cos(t * HALF_PI),
    'Ogee': lambda t: (-0.5 * math.cos(2 * t * HALF_PI + HALF_PI)) if t < 0.5
    else 0.5 + 0.5 * (1 - math.cos((t - 0.5) * 2 * HALF_PI)),
    'Smooth': lambda t: 0.5 - 0.5 * math.cos(math.pi * t),
}
# On the 32 x 32 grid: the surface at y 6, the full depth at y 26, the ramp
# running over x 3 .. 29.
TOP, DEPTH, LEFT, RIGHT = 6.0, 26.0, 3.0, 29.0


def curve(shape, entry):
    points = []
    for i in range(65):
        u = i / 64
        x = LEFT + (RIGHT - LEFT) * u if entry else RIGHT - (RIGHT - LEFT) * u
        points.append((x, TOP + (DEPTH - TOP) * SHAPES[shape](u)))
    return ' '.join(f'{x:.2f},{y:.2f}' for x, y in points)


def drawing(shape, entry):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" fill="none" '
            'stroke-linecap="round" stroke-linejoin="round">\n'
            f'  <line x1="1" y1="{TOP:g}" x2="31" y2="{TOP:g}" stroke="#000000" stroke-width="1.5"/>\n'
            f'  <line x1="1" y1="{DEPTH:g}" x2="31" y2="{DEPTH:g}" stroke="#000000" stroke-width="1" '
            'stroke-dasharray="1.5 2"/>\n'
            f'  <polyline points="{curve(shape, entry)}" stroke="#00E1FF" stroke-width="2.5"/>\n'
            '</svg>\n')


for side, entry in (('Entry', True), ('Exit', False)):
    for shape in SHAPES:
        name = side + shape
        svg = os.path.join(HERE, 'src', name + '.svg')
        with open(svg, 'w') as f:
            f.write(drawing(shape, entry))
        subprocess.run(['rsvg-convert', '-w', '64', '-h', '64', svg, '-o', os.path.join(HERE, name + '.png')],
                       check=True)
