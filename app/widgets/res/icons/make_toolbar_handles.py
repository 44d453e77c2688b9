#!/usr/bin/env python3
"""Draws the two tool bar grips of the shared style sheet: two rows of three
dots in the icons' reference black, so that the icon engine gives them the
theme's foreground colour. Run here to write both PNGs."""
import struct
import zlib

ALPHA = 170    # a soft grip rather than solid black
RADIUS = 8.0
SAMPLES = 4    # per axis, for smooth dot edges


def dots(width, height, centres):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            inside = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    if any((px - cx) ** 2 + (py - cy) ** 2 <= RADIUS ** 2 for cx, cy in centres):
                        inside += 1
            row += bytes((0, 0, 0, round(ALPHA * inside / SAMPLES ** 2)))
        rows.append(bytes(row))
    return b"".join(rows)


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    # A horizontal tool bar's grip stands upright (12 x 24 on screen), a vertical one's lies flat.
    upright = [(cx, cy) for cx in (19, 45) for cy in (34, 64, 94)]
    flat = [(cy, cx) for cx, cy in upright]
    with open("icoToolbarHandle_Horizontal_128.png", "wb") as out:
        out.write(png(64, 128, dots(64, 128, upright)))
    with open("icoToolbarHandle_Vertical_128.png", "wb") as out:
        out.write(png(128, 64, dots(128, 64, flat)))


if __name__ == "__main__":
    main()
