#!/usr/bin/env python3
"""Writes the pictures on the selection box of layout editing (run in this
folder), at 32 and 64 pixels ("@2x"), green like the box with a white rim so
that they show on any item: "movearrows" (four arrows in the box's middle:
a press there moves the item; also the icon of the menu's "Edit Layout")
and "resizecorner" (three ridges in the bottom-right corner: a press there
resizes it)."""
from make_gps_icons import write_png
from make_overlays_icon import draw

GREEN = (0x00, 0x80, 0x00)
RIM = (255, 255, 255)
RIM_WIDTH = 1.5
CENTRE = 16.0


def with_rim(shape):
    """A drawing of the shape (a test of a point and a growth, in 32-pixel
    units) in green, rimmed in white."""

    def colour_at(x, y):
        if shape(x, y, 0.0):
            return GREEN
        if shape(x, y, RIM_WIDTH):
            return RIM
        return None

    return colour_at


def four_arrows(x, y, grow):
    """A cross of bars with an arrowhead at each end, grown by `grow`."""
    u, v = abs(x - CENTRE), abs(y - CENTRE)
    along, across = max(u, v), min(u, v)
    if along <= 8.0:
        return across <= 1.5 + grow
    # The heads: from 5.5 pixels wide at their base to a point at 14.
    return along <= 14.0 + grow and across <= (14.0 - along) * 0.95 + grow


def three_ridges(x, y, grow):
    """Three diagonal ridges towards the bottom-right corner, grown by
    `grow`, within the picture."""
    if x > 31.0 or y > 31.0:
        return False
    diagonal = x + y
    return any(abs(diagonal - line) <= 1.6 + grow and x >= line - 31.0 and y >= line - 31.0 for line in (38, 47, 56))


if __name__ == "__main__":
    for name, shape in (("movearrows", four_arrows), ("resizecorner", three_ridges)):
        write_png(name + ".png", draw(32, with_rim(shape)))
        write_png(name + "@2x.png", draw(64, with_rim(shape)))
