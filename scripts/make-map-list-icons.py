#!/usr/bin/env python3
"""Draws the icons of the map list: the chart's maps button
(qml/OpenMap.png, a folded map of three panels with a route on it) and the
row button that opens a map's details (qml/Information_n.svg) and the mark of
a row whose map still lacks data on the device (qml/cloud_download.svg, a
cloud with an arrow down). Run it from
the top of the source tree; the icons are committed."""

import struct
import zlib

SIZE = 64


def png(pixels):
    rows = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def open_map():
    clear = (0, 0, 0, 0)
    panels = [(238, 232, 205, 255), (214, 226, 240, 255), (238, 232, 205, 255)]
    edge = (60, 60, 60, 255)
    route = (200, 30, 30, 255)
    pixels = [[clear] * SIZE for _ in range(SIZE)]
    left, right, top, bottom = 6, 58, 10, 54
    width = (right - left) // 3
    for x in range(left, right):
        panel = min((x - left) // width, 2)
        # The middle panel lies a little lower: the fold.
        shift = 3 if panel == 1 else 0
        for y in range(top + shift, bottom + shift):
            on_edge = y in (top + shift, bottom + shift - 1) or x in (left, right - 1) or (x - left) % width == 0
            pixels[y][x] = edge if on_edge else panels[panel]
    # A dotted route across the panels.
    for x in range(left + 4, right - 4):
        y = int(40 - (x - left) * 0.45)
        if (x // 3) % 2 == 0:
            for dy in (0, 1):
                pixels[y + dy][x] = route
    return pixels


INFO_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="14" fill="#2a6fdb" stroke="#ffffff" stroke-width="2"/>
  <circle cx="16" cy="9.5" r="2.2" fill="#ffffff"/>
  <rect x="14" y="13.5" width="4" height="11" rx="1" fill="#ffffff"/>
</svg>
"""

CLOUD_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <path d="M8.5 24 A6 6 0 0 1 8 12.1 A8 8 0 0 1 23.4 10.6 A6.8 6.8 0 0 1 24 24 Z" fill="#7fb2e5" stroke="#2a6fdb" stroke-width="1.5"/>
  <rect x="14.5" y="12" width="3" height="9" fill="#ffffff"/>
  <path d="M10.5 19.5 L21.5 19.5 L16 26.5 Z" fill="#ffffff"/>
</svg>
"""

if __name__ == "__main__":
    with open("qml/OpenMap.png", "wb") as out:
        out.write(png(open_map()))
    with open("qml/Information_n.svg", "w") as out:
        out.write(INFO_SVG)
    with open("qml/cloud_download.svg", "w") as out:
        out.write(CLOUD_SVG)
