#!/usr/bin/env python3
"""Writes the program's icon "appicon.png" (run in this folder): a white
sail over a wave on a blue disc, 128 pixels square."""
import math

from make_gps_icons import SAMPLES, write_png

SIZE = 128
BLUE = (5, 100, 135)
WHITE = (255, 255, 255)


def inside_sail(x, y):
    # A right triangle: mast at x = 0.56, from y = 0.2 down to the boom at 0.68.
    return 0.56 >= x >= 0.56 - (y - 0.2) * 0.62 and 0.2 <= y <= 0.68


def inside_wave(x, y):
    crest = 0.76 + 0.03 * math.sin(x * math.tau * 2.5)
    return crest <= y <= crest + 0.06 and 0.22 <= x <= 0.78


def colour_at(x, y):
    if math.hypot(x - 0.5, y - 0.5) > 0.47:
        return None
    if inside_sail(x, y) or inside_wave(x, y):
        return WHITE
    return BLUE


def main():
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            samples = [colour_at((px + (sx + 0.5) / SAMPLES) / SIZE, (py + (sy + 0.5) / SAMPLES) / SIZE)
                       for sy in range(SAMPLES) for sx in range(SAMPLES)]
            hits = [c for c in samples if c]
            if not hits:
                row.append((0, 0, 0, 0))
                continue
            mean = tuple(round(sum(c[i] for c in hits) / len(hits)) for i in range(3))
            row.append(mean + (round(255 * len(hits) / len(samples)),))
        rows.append(row)
    write_png("appicon.png", rows)


if __name__ == "__main__":
    main()
