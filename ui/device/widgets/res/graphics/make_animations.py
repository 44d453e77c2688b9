#!/usr/bin/env python3
"""Draws the three clearance animations of the step-by-step project set-up
(safe clearance, fast retraction, pocket lift), light and dark, in the style
of the set-up pictures (make_pictures.py): the stock on the machine's bed seen
from the side, the router bit moving through one loop of its work, the height
the page explains dashed in Z blue, and the bit's travel moves traced behind
it. Each frame is an SVG rendered with rsvg-convert; ImageMagick joins the
frames into a looping lossless WebP. Run here after changing a drawing."""
import os
import shutil
import subprocess
import tempfile

from make_pictures import THEMES, arrow

HERE = os.path.dirname(os.path.abspath(__file__))
FRAMES = 48
DELAY = 6  # hundredths of a second per frame: a loop of about three seconds


def path_at(points, t):
    """The point a fraction t (0..1) along the polyline, by length."""
    lengths = []
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        lengths.append(((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5)
    goal = t * sum(lengths)
    for i, length in enumerate(lengths):
        if goal <= length or i == len(lengths) - 1:
            f = 0 if length == 0 else min(goal / length, 1)
            (x1, y1), (x2, y2) = points[i], points[i + 1]
            return x1 + (x2 - x1) * f, y1 + (y2 - y1) * f, i
        goal -= length
    return points[-1][0], points[-1][1], len(points) - 2


def bit(x, tip):
    # The spindle's collet and the cutter, its tip at (x, tip).
    return (f'<rect x="{x - 13:.1f}" y="{tip - 96:.1f}" width="26" height="56" fill="{{tool}}"/>'
            f'<rect x="{x - 7:.1f}" y="{tip - 40:.1f}" width="14" height="40" fill="{{tool}}" '
            f'stroke="{{edge}}" stroke-width="1.5"/>')


def level(y, x1, x2, label_x):
    # The height the page explains: a dashed line and its measure from the stock.
    return (f'<line x1="{x1}" y1="{y}" x2="{x2}" y2="{y}" stroke="{{z}}" stroke-width="3" stroke-dasharray="10 7"/>'
            f'<circle cx="{label_x}" cy="{y}" r="6" fill="{{z}}"/>')


def measure(x, top, y):
    return arrow(x, top, x, y, '{z}', 3) + arrow(x, y, x, top, '{z}', 3)


def trail(points, upto, t_point):
    # The moves made so far this loop, the travel moves (above the stock) drawn thin.
    done = points[:upto + 1] + [t_point]
    coords = ' '.join(f'{x:.1f},{y:.1f}' for x, y in done)
    return (f'<polyline points="{coords}" fill="none" stroke="{{z}}" stroke-width="2" '
            f'stroke-opacity="0.55" stroke-linejoin="round"/>')


def safe_clearance(t):
    # Two features at either end of the stock and a clamp between them: the
    # bit lifts to the safe height to pass over the clamp.
    top, safe = 166, 70
    body = ('<rect x="16" y="226" width="480" height="24" fill="{bed}"/>'
            '<rect x="40" y="166" width="432" height="60" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
            '<rect x="110" y="166" width="60" height="22" fill="{side}" stroke="{edge}" stroke-width="2"/>'
            '<rect x="342" y="166" width="60" height="22" fill="{side}" stroke="{edge}" stroke-width="2"/>'
            '<rect x="226" y="122" width="60" height="44" fill="{bed}" stroke="{edge}" stroke-width="2"/>'
            '<rect x="218" y="122" width="76" height="10" fill="{tool}" stroke="{edge}" stroke-width="2"/>')
    body += level(safe, 24, 488, 24) + measure(490, top, safe)
    points = [(120, 186), (160, 186), (160, safe), (352, safe), (352, 186), (392, 186), (392, safe), (120, safe),
              (120, 186)]
    x, y, i = path_at(points, t)
    return body + trail(points, i, (x, y)) + bit(x, y)


def fast_retraction(t):
    # Inside a stock free of clamps the bit only lifts to the retraction
    # height between features; the safe height stays above it, unused.
    top, fast, safe = 166, 136, 48
    body = ('<rect x="8" y="226" width="240" height="24" fill="{bed}"/>'
            '<rect x="20" y="166" width="216" height="60" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
            '<rect x="52" y="166" width="40" height="22" fill="{side}" stroke="{edge}" stroke-width="2"/>'
            '<rect x="164" y="166" width="40" height="22" fill="{side}" stroke="{edge}" stroke-width="2"/>')
    body += (f'<line x1="8" y1="{safe}" x2="248" y2="{safe}" stroke="{{z}}" stroke-width="2" '
             f'stroke-dasharray="4 8" stroke-opacity="0.45"/>')
    body += level(fast, 8, 248, 10) + measure(242, top, fast)
    points = [(62, 186), (82, 186), (82, fast), (174, fast), (174, 186), (194, 186), (194, fast), (62, fast),
              (62, 186)]
    x, y, i = path_at(points, t)
    return body + trail(points, i, (x, y)) + bit(x, y)


def pocket_lift(t):
    # A pocket in the stock: between its passes the bit lifts only a little
    # above the pocket's floor to move to the next pass.
    top, floor, lift = 140, 186, 154
    body = ('<rect x="16" y="226" width="480" height="24" fill="{bed}"/>'
            '<polygon points="40,140 120,140 120,186 392,186 392,140 472,140 472,226 40,226" fill="{stock}" '
            'stroke="{edge}" stroke-width="3"/>')
    body += level(lift, 120, 392, 128) + measure(400, floor, lift)
    body += f'<line x1="120" y1="{top}" x2="392" y2="{top}" stroke="{{edge}}" stroke-width="1.5" stroke-dasharray="3 5"/>'
    points = [(136, floor), (236, floor), (236, lift), (276, lift), (276, floor), (376, floor), (376, lift),
              (136, lift), (136, floor)]
    x, y, i = path_at(points, t)
    return body + trail(points, i, (x, y)) + bit(x, y)


ANIMATIONS = {
    'anmClearSafe': (512, 256, safe_clearance),
    'anmClearFast': (256, 256, fast_retraction),
    'anmClearPocket': (512, 256, pocket_lift),
}

if __name__ == '__main__':
    for name, (w, h, draw) in ANIMATIONS.items():
        for theme, colours in THEMES.items():
            # The light animations carry no suffix.
            stem = name + ('' if theme == '_Light' else theme)
            work = tempfile.mkdtemp()
            try:
                frames = []
                for n in range(FRAMES):
                    svg = os.path.join(work, f'{n:03d}.svg')
                    png = os.path.join(work, f'{n:03d}.png')
                    with open(svg, 'w') as f:
                        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                                f'viewBox="0 0 {w} {h}">\n<rect width="{w}" height="{h}" fill="{colours["bg"]}"/>\n'
                                + draw(n / FRAMES).format(**colours) + '\n</svg>\n')
                    subprocess.run(['rsvg-convert', '-w', str(w), '-h', str(h), svg, '-o', png], check=True)
                    frames.append(png)
                subprocess.run(['convert', '-delay', str(DELAY), '-loop', '0'] + frames
                               + ['-define', 'webp:lossless=true', '-define', 'webp:method=6',
                                  os.path.join(HERE, stem + '.webp')], check=True)
            finally:
                shutil.rmtree(work)
