#!/usr/bin/env python3
"""Writes AvatarBorder.png: 64 x 64 RGBA, opaque #202123 outside a centred circle of diameter 64 and
transparent inside, so that a square avatar drawn under it looks round on the dialog background.

The edge is anti-aliased from 8 x 8 supersampled coverage. Standard library only (zlib + struct).
Usage: make_avatar_border.py [output path]   (default: AvatarBorder.png beside this folder)
"""
import os
import struct
import sys
import zlib

SIZE = 64
COLOUR = (0x20, 0x21, 0x23)  # the dialog background of CoinNote.qss
SAMPLES = 8


def outside_coverage(x, y):
    """Share of the pixel (x, y) that lies outside the circle."""
    centre = SIZE / 2.0
    radius_sq = (SIZE / 2.0) ** 2
    outside = 0
    for sy in range(SAMPLES):
        py = y + (sy + 0.5) / SAMPLES - centre
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES - centre
            if px * px + py * py > radius_sq:
                outside += 1
    return outside / float(SAMPLES * SAMPLES)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), os.pardir, "AvatarBorder.png")
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type None
        for x in range(SIZE):
            alpha = int(round(outside_coverage(x, y) * 255))
            rows.extend((COLOUR[0], COLOUR[1], COLOUR[2], alpha))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
           + chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
