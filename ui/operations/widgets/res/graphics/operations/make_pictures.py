#!/usr/bin/env python3
"""Draws the operation editor's pictures (what each operation kind and option
does to the stock) as SVG in src/, in a light and a dark variant, and renders
them to the 256 x 256 pictures beside this script. Top views show the stock
from above with the toolpath in blue; side views cut through the stock.
Run here after changing a drawing."""
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

THEMES = {
    '': dict(bg='#F5F3EE', stock='#DCC39A', edge='#7A6548', cut='#9C8664', path='#1E66C8', tool='#8A8F96',
             done='#EFE4CF', faint='#A9B8CC'),
    '_Dark': dict(bg='#2B2B2B', stock='#8A6A44', edge='#D2BE98', cut='#5E4730', path='#62A8FF', tool='#B8BDC4',
                  done='#A8875E', faint='#56667A'),
}


def svg(body, c):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f'<rect width="256" height="256" fill="{c["bg"]}"/>\n' + body.format(**c) + '\n</svg>\n')


def path(d, width=6, dash=None, colour='{path}'):
    extra = f' stroke-dasharray="{dash}"' if dash else ''
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round"{extra}/>')


def rect_d(x, y, w, h, r=0):
    if r <= 0:
        return f'M{x} {y}h{w}v{h}h{-w}z'
    return (f'M{x + r} {y}h{w - 2 * r}a{r} {r} 0 0 1 {r} {r}v{h - 2 * r}a{r} {r} 0 0 1 {-r} {r}'
            f'h{-(w - 2 * r)}a{r} {r} 0 0 1 {-r} {-r}v{-(h - 2 * r)}a{r} {r} 0 0 1 {r} {-r}z')


PLATE = '<rect x="28" y="28" width="200" height="200" rx="10" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
POCKET = '<rect x="64" y="64" width="128" height="128" fill="{cut}" stroke="{edge}" stroke-width="3"/>'


def tool_top(x, y, r=14):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{{tool}}" fill-opacity="0.55" stroke="{{tool}}" stroke-width="3"/>'


def offsets(x, y, w, h, step, count, r=0):
    return ''.join(path(rect_d(x + i * step, y + i * step, w - 2 * i * step, h - 2 * i * step, max(0, r - i * step)))
                   for i in range(count))


def rasters(x0, x1, y0, y1, step):
    d = ''
    y = y0
    flip = False
    while y <= y1 + 0.1:
        d += (f'M{x1} {y}H{x0}' if flip else f'M{x0} {y}H{x1}')
        y += step
        flip = not flip
    return path(d)


def arrow_head(x, y, angle, size=16, colour='{path}'):
    a = math.radians(angle)
    p1 = (x - size * math.cos(a - 0.5), y - size * math.sin(a - 0.5))
    p2 = (x - size * math.cos(a + 0.5), y - size * math.sin(a + 0.5))
    return f'<polygon points="{x},{y} {p1[0]:.1f},{p1[1]:.1f} {p2[0]:.1f},{p2[1]:.1f}" fill="{colour}"/>'


P = {}
# Profiles: the part is the plate's inner square; the path runs outside it,
# inside it, on its line, or the side is still to be chosen.
PART = '<rect x="68" y="68" width="120" height="120" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
BOARD = '<rect x="20" y="20" width="216" height="216" rx="8" fill="{done}" stroke="{edge}" stroke-width="2"/>'
P['Profile_Outside'] = BOARD + PART + path(rect_d(50, 50, 156, 156, 18)) + tool_top(50, 128, 17)
P['Profile_Inside'] = BOARD + PART + path(rect_d(86, 86, 84, 84, 0)) + tool_top(86, 128, 17)
P['Profile_AlongLine'] = BOARD + PART + path(rect_d(68, 68, 120, 120)) + tool_top(68, 128, 17)
P['Profile_SideNotSet'] = (BOARD + PART + path(rect_d(50, 50, 156, 156, 18), 4, '8 10', '{faint}')
                           + path(rect_d(86, 86, 84, 84), 4, '8 10', '{faint}')
                           + '<text x="128" y="146" font-family="sans-serif" font-size="52" font-weight="bold" '
                             'text-anchor="middle" fill="{edge}">?</text>')
# Pockets clear the inside of the outline: by offsets, by rasters with a last
# pass round the outline, or by rasters alone.
P['Pocket_Offset'] = PLATE + POCKET + offsets(76, 76, 104, 104, 16, 4)
P['Pocket_RasterOutline'] = PLATE + POCKET + rasters(78, 178, 80, 176, 16) + path(rect_d(76, 76, 104, 104))
P['Pocket_RasterNoOutline'] = PLATE + POCKET + rasters(78, 178, 80, 176, 16)
# Rest pockets: a bigger tool has cleared the pocket but its corners; only the
# corners are cut again.
CLEARED = '<rect x="64" y="64" width="128" height="128" rx="34" fill="{done}" stroke="{faint}" stroke-width="2" stroke-dasharray="6 6"/>'
CORNERS_OFFSET = ''.join(path(d) for d in ('M76 110V76h34', 'M146 76h34v34', 'M180 146v34h-34', 'M110 180H76v-34'))
CORNERS_RASTER = ''.join(path(f'M{x0} {y}H{x1}', 5) for (x0, x1, ys) in (
    (72, 98, (72, 82, 92)), (158, 184, (72, 82, 92)), (72, 98, (164, 174, 184)), (158, 184, (164, 174, 184)))
    for y in ys)
P['RestPocket_Offset'] = PLATE + POCKET + CLEARED + CORNERS_OFFSET
P['RestPocket_RasterOutline'] = PLATE + POCKET + CLEARED + CORNERS_RASTER + path(rect_d(70, 70, 116, 116), 4)
P['RestPocket_RasterNoOutline'] = PLATE + POCKET + CLEARED + CORNERS_RASTER
# Surfacing flattens the whole stock: the passes run past its edges.
SURFACE_STOCK = '<rect x="48" y="48" width="160" height="160" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
P['Surface_Offset'] = SURFACE_STOCK + offsets(30, 30, 196, 196, 18, 6)
P['Surface_Raster'] = SURFACE_STOCK + rasters(34, 222, 40, 216, 16) + path(rect_d(28, 28, 200, 200), 5)
P['Surface_RasterNoOutline'] = SURFACE_STOCK + rasters(28, 228, 40, 216, 16)
# Side views: the stock cut through, the tool above it.
SIDE = '<rect x="20" y="110" width="216" height="116" fill="{stock}" stroke="{edge}" stroke-width="3"/>'


def bit(x, tip, flat=0):
    # A drill or end mill: shank above, the cutting end reaching down to tip.
    return (f'<rect x="{x - 12}" y="20" width="24" height="{tip - 20 - flat}" fill="{{tool}}"/>'
            f'<polygon points="{x - 12},{tip - flat} {x + 12},{tip - flat} {x},{tip}" fill="{{tool}}"/>')


HOLE = '<rect x="110" y="108" width="36" height="{depth}" fill="{{bg}}" stroke="{{edge}}" stroke-width="2"/>'
P['Drill_Plunge'] = SIDE + HOLE.format(depth=92) + bit(128, 198, 12) + path('M176 40V196', 5) + arrow_head(176, 204, 90)
P['Drill_Peck'] = (SIDE + HOLE.format(depth=92) + bit(128, 198, 12)
                   + path('M170 40V100M170 100L186 86V140M186 140L170 126V184', 5) + arrow_head(170, 200, 90))
P['Drill_Spot'] = (SIDE + '<polygon points="104,110 152,110 128,134" fill="{bg}" stroke="{edge}" stroke-width="2"/>'
                   + bit(128, 132, 24) + path('M176 60V120', 5) + arrow_head(176, 128, 90))
P['Drill_Countersink'] = (SIDE + HOLE.format(depth=92)
                          + '<polygon points="92,110 164,110 146,128 110,128" fill="{bg}" stroke="{edge}" stroke-width="2"/>'
                          + '<polygon points="116,20 140,20 140,70 164,110 128,146 92,110 116,70" fill="{tool}"/>')
# Chamfers: a V-bit bevels the top edge inside an opening or round the outside of a part.
P['Chamfer_Inside'] = ('<polygon points="20,110 74,110 100,136 100,226 20,226" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
                       '<polygon points="236,110 182,110 156,136 156,226 236,226" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
                       '<polygon points="64,24 88,24 88,64 106,100 74,132 42,100 64,64" fill="{tool}" fill-opacity="0.9"/>'
                       '<line x1="74" y1="110" x2="100" y2="136" stroke="{path}" stroke-width="6"/>'
                       '<line x1="182" y1="110" x2="156" y2="136" stroke="{path}" stroke-width="6"/>')
P['Chamfer_Outside'] = ('<polygon points="20,110 150,110 182,142 182,226 20,226" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
                        '<polygon points="170,30 194,30 194,70 214,110 182,142 150,110 170,70" fill="{tool}"/>'
                        '<line x1="150" y1="110" x2="182" y2="142" stroke="{path}" stroke-width="6"/>')
# Cut direction: the spindle turns clockwise seen from above. On the part's
# left edge, moving down the picture cuts with the edge's turn (climb), up
# the picture against it (conventional).


def direction(down):
    # Where the tool has been, fading behind it, and where it goes.
    spin = (path('M98 92a22 22 0 1 1 -24 18', 5, None, '{tool}') + arrow_head(74, 112, 100, 14, '{tool}'))
    trail_y = (60, 84) if down else (196, 172)
    trail = ''.join(f'<circle cx="96" cy="{y}" r="24" fill="none" stroke="{{faint}}" stroke-width="3" '
                    f'stroke-dasharray="6 6"/>' for y in trail_y)
    feed = path('M150 60V196', 8) + (arrow_head(150, 212, 90, 26) if down else arrow_head(150, 44, -90, 26))
    return (BOARD + '<rect x="120" y="40" width="108" height="176" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
            + trail + tool_top(96, 128, 24) + spin + feed)


P['CutDirection_Climb'] = direction(True)
P['CutDirection_Conventional'] = direction(False)
# Dog-bone slots: a slot cut by a round tool leaves its inside corners round;
# the reliefs let a square part fit. Inline bores along the slot's length,
# Side across it, Minimal on the corner's diagonal.
SLOT = '<rect x="40" y="96" width="176" height="64" fill="{cut}" stroke="{edge}" stroke-width="3"/>'


def reliefs(points, r=16):
    return ''.join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{{cut}}" stroke="{{path}}" stroke-width="5"/>' for x, y in points)


P['DogboneSlot_Inline'] = PLATE + SLOT + reliefs([(40, 112), (40, 144), (216, 112), (216, 144)])
P['DogboneSlot_Side'] = PLATE + SLOT + reliefs([(56, 96), (56, 160), (200, 96), (200, 160)])
P['DogboneSlot_Minimal'] = PLATE + SLOT + reliefs([(45, 101), (45, 155), (211, 101), (211, 155)], 12)
# Inlays: the female pocket is cut into the base (by offsets, or rasters with
# an outline), the male plug stands up with sloping sides to fit it.
STAR = ' '.join(f'{128 + (84 if i % 2 == 0 else 38) * math.cos(math.radians(-90 + 36 * i)):.1f},'
                f'{132 + (84 if i % 2 == 0 else 38) * math.sin(math.radians(-90 + 36 * i)):.1f}' for i in range(10))
STAR_SMALL = ' '.join(f'{128 + (60 if i % 2 == 0 else 26) * math.cos(math.radians(-90 + 36 * i)):.1f},'
                      f'{132 + (60 if i % 2 == 0 else 26) * math.sin(math.radians(-90 + 36 * i)):.1f}' for i in range(10))
STAR_TINY = ' '.join(f'{128 + (34 if i % 2 == 0 else 14) * math.cos(math.radians(-90 + 36 * i)):.1f},'
                     f'{132 + (34 if i % 2 == 0 else 14) * math.sin(math.radians(-90 + 36 * i)):.1f}' for i in range(10))
P['InlayFemale_Offset'] = (PLATE + f'<polygon points="{STAR}" fill="{{cut}}" stroke="{{edge}}" stroke-width="3"/>'
                           + f'<polygon points="{STAR_SMALL}" fill="none" stroke="{{path}}" stroke-width="6" stroke-linejoin="round"/>'
                           + f'<polygon points="{STAR_TINY}" fill="none" stroke="{{path}}" stroke-width="6" stroke-linejoin="round"/>')


def star_rasters(points, step):
    # Each raster line's runs inside the polygon, found by crossing its edges.
    d = ''
    ys = [p[1] for p in points]
    y = min(ys) + step / 2
    flip = False
    while y < max(ys):
        xs = []
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 <= y < y2) or (y2 <= y < y1):
                xs.append(x1 + (y - y1) * (x2 - x1) / (y2 - y1))
        xs.sort()
        runs = list(zip(xs[0::2], xs[1::2]))
        if flip:
            runs = [(b, a) for a, b in reversed(runs)]
        for a, b in runs:
            d += f'M{a:.1f} {y:.1f}H{b:.1f}'
        y += step
        flip = not flip
    return path(d)


STAR_POINTS = [tuple(map(float, p.split(','))) for p in STAR.split()]
P['InlayFemale_RasterOutline'] = (PLATE + f'<polygon points="{STAR}" fill="{{cut}}" stroke="{{edge}}" stroke-width="3"/>'
                                  + star_rasters(STAR_POINTS, 16)
                                  + f'<polygon points="{STAR}" fill="none" stroke="{{path}}" stroke-width="6" stroke-linejoin="round"/>')
P['InlayMale'] = ('<rect x="20" y="170" width="216" height="56" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
                  '<polygon points="70,170 100,100 156,100 186,170" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
                  '<line x1="70" y1="170" x2="100" y2="100" stroke="{path}" stroke-width="6"/>'
                  '<line x1="186" y1="170" x2="156" y2="100" stroke="{path}" stroke-width="6"/>'
                  '<polygon points="30,30 54,30 54,70 74,110 42,142 10,110 30,70" fill="{tool}" transform="translate(24 14)"/>')

os.makedirs(os.path.join(HERE, 'src'), exist_ok=True)
for name, body in P.items():
    for suffix, colours in THEMES.items():
        stem = f'{name}{suffix}__256'
        source = os.path.join(HERE, 'src', stem + '.svg')
        with open(source, 'w') as f:
            f.write(svg(body, colours))
        subprocess.run(['rsvg-convert', '-w', '256', '-h', '256', source, '-o', os.path.join(HERE, stem + '.png')],
                       check=True)
