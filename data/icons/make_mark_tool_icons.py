#!/usr/bin/env python3
"""Writes the icons of the chart tool's floating item (run in this folder),
at 32 and 64 pixels ("@2x"), each a white sign on a dark round button with a
white rim, so that it shows on any chart:
"MarkToolPopup" (three dots: the object's action sheet), "MarkToolMove"
(four arrows: the handle that drags the object) and "MarkToolLocked" (a
padlock: the object cannot be moved)."""
from make_gps_icons import write_png
from make_overlays_icon import draw

BUTTON = (0x30, 0x30, 0x30)
SIGN = (255, 255, 255)
CENTRE = 16.0
RADIUS = 14.5
RIM = 1.5


def on_button(sign):
    """A drawing of the sign (a test of a point in 32-pixel units) on the
    button."""

    def colour_at(x, y):
        distance = ((x - CENTRE) ** 2 + (y - CENTRE) ** 2) ** 0.5
        if distance > RADIUS:
            return None
        if distance > RADIUS - RIM or sign(x, y):
            return SIGN
        return BUTTON

    return colour_at


def within(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def three_dots(x, y):
    return any(within(x, y, cx, CENTRE, 2.6) for cx in (8.5, 16.0, 23.5))


def four_arrows(x, y):
    """A cross of bars with an arrowhead at each end."""
    u, v = abs(x - CENTRE), abs(y - CENTRE)
    along, across = max(u, v), min(u, v)
    if along <= 6.5:
        return across <= 1.3
    # The heads: from 5 to 1.5 pixels wide over their length.
    return along <= 10.5 and across <= (10.5 - along) * 1.2


def padlock(x, y):
    body = 10.0 <= x <= 22.0 and 15.0 <= y <= 24.0
    keyhole = within(x, y, CENTRE, 18.8, 1.6) or (abs(x - CENTRE) <= 0.7 and 18.8 <= y <= 21.8)
    shackle = y <= 15.0 and 3.2 <= ((x - CENTRE) ** 2 + (y - 13.0) ** 2) ** 0.5 <= 5.0
    shackle = shackle or (y <= 15.0 and 3.2 <= abs(x - CENTRE) <= 5.0 and y >= 13.0)
    return (body and not keyhole) or shackle


if __name__ == "__main__":
    for name, sign in (("MarkToolPopup", three_dots), ("MarkToolMove", four_arrows), ("MarkToolLocked", padlock)):
        write_png(name + ".png", draw(32, on_button(sign)))
        write_png(name + "@2x.png", draw(64, on_button(sign)))
