#!/usr/bin/env python3
"""Writes the own-ship icons "gps_icon1" and "gps_icon2" (run in this folder).

Each icon has a base drawn as it is (black outlines) and a colour part
("_c", mid grey) that the program tints in the symbol colour, at 32 and 64
pixels ("@2x"). The symbol is centred 15/32 of the width from the top-left
corner, where the program places the position. gps_icon1 has a centre dot,
gps_icon2 none, so that the symbol blinks once per fix as they alternate.
"""
import math
import struct
import zlib

BLACK = (0, 0, 0)
MID_GREY = (128, 128, 128)
SAMPLES = 4  # per pixel and axis


def write_png(name, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(size, colour, bands):
    """An image of `size` pixels in `colour` with the alpha of the rings:
    bands are (inner, outer) radii in 32-pixel units around the centre."""
    scale = size / 32.0
    centre = 15.0 * scale
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    r = math.hypot(px - centre, py - centre) / scale
                    if any(inner <= r < outer for inner, outer in bands):
                        hits += 1
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row.append(colour + (alpha,) if alpha else (0, 0, 0, 0))
        rows.append(row)
    return rows


RING = [(9.0, 12.5)]
RING_OUTLINES = [(12.5, 14.0), (7.5, 9.0)]
DOT = [(0.0, 4.0)]
DOT_OUTLINE = [(4.0, 5.0)]


def main():
    for suffix, size in (("", 32), ("@2x", 64)):
        write_png("gps_icon1%s.png" % suffix, draw(size, BLACK, RING_OUTLINES + DOT_OUTLINE))
        write_png("gps_icon1_c%s.png" % suffix, draw(size, MID_GREY, RING + DOT))
        write_png("gps_icon2%s.png" % suffix, draw(size, BLACK, RING_OUTLINES))
        write_png("gps_icon2_c%s.png" % suffix, draw(size, MID_GREY, RING))


if __name__ == "__main__":
    main()
