#!/usr/bin/env python3
"""Writes the small RGBA icons of the drawing tests (run in this folder)."""
import struct
import zlib

CLEAR = (0, 0, 0, 0)
BLUE = (0, 0, 255, 255)
GREEN = (0, 255, 0, 255)
GREY = (128, 128, 128, 255)
LIGHT_GREY = (192, 192, 192, 255)
FAINT_WHITE = (255, 255, 255, 51)


def write_png(name, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def columns(size, first, last, colour):
    return [[colour if first <= x <= last else CLEAR for x in range(size)] for _ in range(size)]


def solid(size, colour):
    return columns(size, 0, size - 1, colour)


# Base and colour part overlap in one column (two at @2x).
write_png("Pennant.png", columns(4, 0, 2, BLUE))
write_png("Pennant_c.png", columns(4, 2, 3, GREY))
write_png("Pennant@2x.png", columns(8, 0, 5, BLUE))
write_png("Pennant_c@2x.png", columns(8, 4, 7, GREY))
# A base without a colour part.
write_png("Buoy.png", solid(4, GREY))
# A colour part without a base.
write_png("Dot_c.png", [[GREY, LIGHT_GREY], [FAINT_WHITE, CLEAR]])
# Plain and @3x, no @2x.
write_png("Star.png", solid(3, GREEN))
write_png("Star@3x.png", solid(9, GREEN))
# Two names whose characters sum alike, for the icon cache of the marks
# tests (tests/overlays), 4 x 4 and 9 x 9.
write_png("xAbcdefghBz.png", solid(4, GREEN))
write_png("xBbcdefghAz.png", solid(9, GREEN))
