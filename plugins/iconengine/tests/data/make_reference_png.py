#!/usr/bin/env python3
"""Writes reference.png: one row of the eight reference colours (index 0 to 7,
opaque), a fully transparent pixel and a colour that matches none of them."""
import struct
import zlib

PIXELS = [
    (255, 255, 255, 255), (0, 0, 0, 255), (0, 225, 255, 255), (0, 255, 0, 255),
    (23, 0, 0, 255), (219, 155, 17, 255), (255, 0, 0, 255), (0, 182, 29, 255),
    (0, 0, 0, 0), (128, 64, 200, 255),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    width, height = len(PIXELS), 1
    raw = b"\x00" + b"".join(bytes(p) for p in PIXELS)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open("reference.png", "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
