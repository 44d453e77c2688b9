#!/usr/bin/env python3
"""Draws the project set-up pictures (where the job's X/Y origin and Z zero
lie on the stock, and the stock's three sizes) as SVG in src/, light and
dark, and renders them to the pictures beside this script at their sizes.
X is drawn red, Y green and Z blue, the way the machine's axes are coloured.
Run here after changing a drawing."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
THEMES = {
    '_Light': dict(bg='#F5F3EE', stock='#DCC39A', side='#C7AB7E', top='#E8D4AE', edge='#6E5A3E', bed='#9AA0A6',
                   tool='#8A8F96', x='#D33A2C', y='#2E9E44', z='#2F6FD6', text='#333333'),
    '_Dark': dict(bg='#2B2B2B', stock='#8A6A44', side='#745736', top='#9C7B52', edge='#D2BE98', bed='#6A7077',
                  tool='#B8BDC4', x='#FF6A5C', y='#5CCB6E', z='#6AA5FF', text='#E6E6E6'),
}


def arrow(x1, y1, x2, y2, colour, width=5):
    import math
    a = math.atan2(y2 - y1, x2 - x1)
    h = 14
    p1 = (x2 - h * math.cos(a - 0.45), y2 - h * math.sin(a - 0.45))
    p2 = (x2 - h * math.cos(a + 0.45), y2 - h * math.sin(a + 0.45))
    return (f'<line x1="{x1}" y1="{y1}" x2="{x1 + (x2 - x1) * 0.9:.1f}" y2="{y1 + (y2 - y1) * 0.9:.1f}" '
            f'stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>'
            f'<polygon points="{x2},{y2} {p1[0]:.1f},{p1[1]:.1f} {p2[0]:.1f},{p2[1]:.1f}" fill="{colour}"/>')


def origin(ox, oy):
    # The stock from above, the origin's dot, and the machine's +X and +Y from it:
    # the stock lies wherever the origin's corner leaves it.
    body = '<rect x="50" y="45" width="135" height="145" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
    body += arrow(ox, oy, ox + 42, oy, '{x}') + arrow(ox, oy, ox, oy - 42, '{y}')
    body += f'<circle cx="{ox}" cy="{oy}" r="10" fill="{{x}}" stroke="{{bg}}" stroke-width="3"/>'
    return (235, 230, body)


P = {
    'imgPrjWizOriginBL': origin(50, 190),
    'imgPrjWizOriginBR': origin(185, 190),
    'imgPrjWizOriginTL': origin(50, 45),
    'imgPrjWizOriginTR': origin(185, 45),
    'imgPrjWizOriginC': origin(117, 117),
}
# The stock in isometric view with its width (X), depth (Y) and thickness (Z).
P['imgPrjWizStockXYZIso'] = (370, 250, (
    '<polygon points="185,40 325,100 185,160 45,100" fill="{top}" stroke="{edge}" stroke-width="3"/>'
    '<polygon points="45,100 185,160 185,200 45,140" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
    '<polygon points="185,160 325,100 325,140 185,200" fill="{side}" stroke="{edge}" stroke-width="3"/>'
    + arrow(40, 158, 175, 216, '{x}', 4) + arrow(175, 216, 40, 158, '{x}', 4)
    + arrow(195, 216, 330, 158, '{y}', 4) + arrow(330, 158, 195, 216, '{y}', 4)
    + arrow(342, 96, 342, 146, '{z}', 4) + arrow(342, 146, 342, 96, '{z}', 4)
    + '<text x="96" y="214" font-family="sans-serif" font-size="22" font-weight="bold" fill="{x}">X</text>'
      '<text x="262" y="214" font-family="sans-serif" font-size="22" font-weight="bold" fill="{y}">Y</text>'
      '<text x="350" y="128" font-family="sans-serif" font-size="22" font-weight="bold" fill="{z}">Z</text>'))


def z_zero(on_top):
    # The stock on the machine's bed, seen from the side, the tool above it;
    # Z zero is the stock's top face or the bed under it.
    level = 150 if on_top else 230
    body = ('<rect x="20" y="230" width="355" height="30" fill="{bed}"/>'
            '<rect x="70" y="150" width="255" height="80" fill="{stock}" stroke="{edge}" stroke-width="3"/>'
            '<rect x="186" y="30" width="24" height="70" fill="{tool}"/>'
            '<rect x="190" y="100" width="16" height="40" fill="{tool}"/>'
            f'<line x1="20" y1="{level}" x2="375" y2="{level}" stroke="{{z}}" stroke-width="4" stroke-dasharray="12 8"/>'
            f'<circle cx="198" cy="{level}" r="9" fill="{{z}}" stroke="{{bg}}" stroke-width="3"/>'
            + arrow(40, level, 40, level - 60, '{z}', 4)
            + f'<text x="50" y="{level - 40}" font-family="sans-serif" font-size="22" font-weight="bold" fill="{{z}}">Z 0</text>')
    return (395, 280, body)


P['imgPrjWizZOriginTop'] = z_zero(True)
P['imgPrjWizZOriginBase'] = z_zero(False)

if __name__ == '__main__':
    os.makedirs(os.path.join(HERE, 'src'), exist_ok=True)
    for name, (w, h, body) in P.items():
        for suffix, colours in THEMES.items():
            stem = name + suffix
            source = os.path.join(HERE, 'src', stem + '.svg')
            with open(source, 'w') as f:
                f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
                        f'<rect width="{w}" height="{h}" fill="{colours["bg"]}"/>\n' + body.format(**colours) + '\n</svg>\n')
            subprocess.run(['rsvg-convert', '-w', str(w), '-h', str(h), source, '-o', os.path.join(HERE, stem + '.png')],
                           check=True)
