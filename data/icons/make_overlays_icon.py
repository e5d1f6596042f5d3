#!/usr/bin/env python3
"""Writes the overlays icon "Overlays" (run in this folder): three stacked
layers seen from the side, light blue with white edges, at 32 and 64 pixels
("@2x"). It shows on the main window's overlays button and in its menu."""
from make_gps_icons import write_png

FILL = (0x4F, 0xB3, 0xE0)
EDGE = (255, 255, 255)
SAMPLES = 4  # per pixel and axis
# Centre heights of the layers, bottom first, in 32-pixel units.
LAYERS = (23.0, 16.5, 10.0)
HALF_WIDTH = 13.0
HALF_HEIGHT = 6.0
EDGE_WIDTH = 0.22  # of the layer's diamond measure


def colour_at(x, y):
    """The colour of the topmost layer at the point (32-pixel units), or
    None outside every layer."""
    for centre in reversed(LAYERS):
        measure = abs(x - 16.0) / HALF_WIDTH + abs(y - centre) / HALF_HEIGHT
        if measure <= 1.0:
            return FILL if measure < 1.0 - EDGE_WIDTH else EDGE
    return None


def draw(size, colour_at=colour_at, height=None):
    """The image of `size` pixels of a drawing in 32-pixel units: the colour
    at each point, or None where it is transparent. With a height the image
    is that many pixels high instead of square."""
    scale = size / 32.0
    rows = []
    for py in range(height or size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    colour = colour_at(x, y)
                    if colour:
                        hits += 1
                        total = [t + c for t, c in zip(total, colour)]
            if hits:
                row.append(tuple(round(t / hits) for t in total) + (round(255 * hits / SAMPLES**2),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


if __name__ == "__main__":
    write_png("Overlays.png", draw(32))
    write_png("Overlays@2x.png", draw(64))
