#!/usr/bin/env python3
"""Writes the picture items' pictures (run in this folder):

- "databackground_320.png": the light theme's background texture, 320
  pixels square, a pale blue-grey with a fine grain of three shades;
- "dark_brushed_metal.jpg": the dark theme's, 320 pixels square, dark grey
  metal brushed left to right (written as a PPM file, then made a JPEG by
  ImageMagick's convert);
- "veltrope_logo.png": the logo, 256 by 128 pixels on transparency: a navy
  disc with two white sails over a wave, and a navy wave line beside it.

The grain comes from a fixed pseudo-random sequence, so every run writes the
same pictures. Both textures tile: the grain of a row or column wraps round.
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons"))
from make_gps_icons import write_png  # noqa: E402
from make_overlays_icon import draw  # noqa: E402

TEXTURE_SIZE = 320


class Grain:
    """A linear congruential sequence of numbers in [-1, 1)."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % 2**31
        return self.state / 2**30 - 1.0


def clamp(value):
    return max(0, min(255, int(round(value))))


def light_texture():
    grain = Grain(320)
    base = (0xE4, 0xEA, 0xF0)
    rows = []
    for _ in range(TEXTURE_SIZE):
        row = []
        for _ in range(TEXTURE_SIZE):
            shade = 3.0 * round(1.4 * grain.next())
            row.append(tuple(clamp(c + shade) for c in base) + (255,))
        rows.append(row)
    return rows


def smoothed_wrapping(values, half_width):
    """The running mean of a row over 2 * half_width + 1 values, wrapping."""
    n = len(values)
    return [sum(values[(i + k) % n] for k in range(-half_width, half_width + 1)) / (2 * half_width + 1)
            for i in range(n)]


def dark_texture():
    grain = Grain(1947)
    rows = []
    for _ in range(TEXTURE_SIZE):
        # Each row: a brightness of its own and long streaks along it.
        level = 58.0 + 7.0 * grain.next()
        streaks = smoothed_wrapping([grain.next() for _ in range(TEXTURE_SIZE)], 12)
        rows.append([clamp(level + 40.0 * s + 3.0 * grain.next()) for s in streaks])
    return rows


def write_jpeg(name, grey_rows):
    ppm = name + ".ppm"
    with open(ppm, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (len(grey_rows[0]), len(grey_rows)))
        f.write(b"".join(bytes(row) for row in grey_rows))
    try:
        subprocess.run(["convert", ppm, "-strip", "-quality", "88", name], check=True)
    finally:
        os.remove(ppm)


NAVY = (0x1B, 0x3A, 0x5C)
WHITE = (255, 255, 255)


def logo_colour_at(x, y):
    """The logo's colour at the point (pixels of the 256 x 128 picture), or
    None where it is transparent."""
    cx, cy, radius = 64.0, 64.0, 58.0
    if math.hypot(x - cx, y - cy) <= radius:
        wave = 88.0 + 5.0 * math.sin((x - cx) / 9.0)
        main_sail = 30.0 <= y <= 80.0 and 66.0 <= x <= 66.0 + (y - 30.0) * 0.62
        jib = 44.0 <= y <= 80.0 and 60.0 - (y - 44.0) * 0.75 <= x <= 60.0
        if main_sail or jib or (wave <= y <= wave + 6.0):
            return WHITE
        return NAVY
    # The wave line to the right of the disc.
    if 136.0 <= x <= 246.0:
        line = 64.0 + 14.0 * math.sin((x - 136.0) / 110.0 * 3.0 * math.pi)
        if abs(y - line) <= 5.0:
            return NAVY
    return None


def logo():
    scale = 256 / 32.0  # the drawing's pixels per unit of draw()
    return draw(256, lambda x, y: logo_colour_at(x * scale, y * scale), height=128)


def main():
    write_png("databackground_320.png", light_texture())
    write_jpeg("dark_brushed_metal.jpg", dark_texture())
    write_png("veltrope_logo.png", logo())


if __name__ == "__main__":
    main()
