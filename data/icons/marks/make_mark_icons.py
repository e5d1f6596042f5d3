#!/usr/bin/env python3
"""Writes the mark icons of the icon table (run in this folder).

Each icon is drawn in a 32-unit box at 32 and 64 pixels ("@2x"): a base
drawn as it is (black outlines, or fixed colours) and, for the tinted
icons, a colour part ("_c", mid grey) that the program tints in the mark's
colour. Every icon's anchor, the point placed on the mark's position, lies
at the fraction of its width and height that the program's icon table
gives, so the shapes below are drawn around those points. "Name", "Notes"
and "None" are text labels and have no image.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from make_gps_icons import write_png  # noqa: E402

BLACK = (0, 0, 0)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)
RED = (220, 30, 30)
SAMPLES = 3  # per pixel and axis


# Shapes in 32-unit coordinates, y down: each is a test of a point.

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, inner, outer):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(*points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def line(width, *points):
    half = width / 2.0
    pairs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in pairs)


def outline(width, *points):
    return line(width, *(points + (points[0],)))


def draw(size, parts):
    """An image of `size` pixels: parts are (colour, [shapes]), later parts
    over earlier ones."""
    scale = size / 32.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = [0] * len(parts)
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (x + (sx + 0.5) / SAMPLES) / scale
                    py = (y + (sy + 0.5) / SAMPLES) / scale
                    for i in range(len(parts) - 1, -1, -1):
                        if any(shape(px, py) for shape in parts[i][1]):
                            hits[i] += 1
                            break
            total = SAMPLES * SAMPLES
            covered = sum(hits)
            if covered == 0:
                row.append((0, 0, 0, 0))
                continue
            colour = [0.0, 0.0, 0.0]
            for (c, _), h in zip(parts, hits):
                for k in range(3):
                    colour[k] += c[k] * h / covered
            row.append(tuple(round(v) for v in colour) + (round(255 * covered / total),))
        rows.append(row)
    return rows


def tinted(base, colour):
    return {"base": [(BLACK, base)], "colour": [(GREY, colour)]}


def fixed(parts):
    return {"base": parts}


def triangle(x0, y0, x1, y1, x2, y2):
    return [polygon((x0, y0), (x1, y1), (x2, y2))], [outline(1.5, (x0, y0), (x1, y1), (x2, y2))]


ICONS = {
    # anchor (2.76, 28): the foot of the pole
    "Flag": tinted([line(2.0, (2.76, 28), (2.76, 3)), outline(1.5, (3.5, 3.5), (28, 9.5), (3.5, 16))],
                   [polygon((3.5, 3.5), (28, 9.5), (3.5, 16))]),
    # anchor (15.55, 15.55): the centre
    "Dot": tinted([ring(15.55, 15.55, 6.5, 8.0)], [disc(15.55, 15.55, 6.5)]),
    # anchor (30, 30): the needle's point
    "Pin": tinted([line(1.5, (30, 30), (16, 16)), ring(11, 11, 7, 8.5)], [disc(11, 11, 7)]),
    # anchor (18.9, 28): between the feet
    "Person": tinted([ring(18.9, 6.5, 3.5, 4.8), line(1.5, (15, 28), (17, 19), (21, 19), (23, 28)),
                      outline(1.5, (14.5, 11), (23.5, 11), (21, 19), (17, 19))],
                     [disc(18.9, 6.5, 3.5), polygon((14.5, 11), (23.5, 11), (21, 19), (17, 19))]),
    # anchor (16, 16): the crossing
    "X": tinted([line(7, (6, 6), (26, 26)), line(7, (26, 6), (6, 26))],
                [line(4, (6, 6), (26, 26)), line(4, (26, 6), (6, 26))]),
    # anchor (14, 28): the crown
    "Anchor": tinted([line(4.5, (14, 7), (14, 27)), ring(14, 4.5, 1.8, 4.2), line(4.5, (8, 11), (20, 11)),
                      line(4.5, (5, 19), (8, 25), (14, 28), (20, 25), (23, 19))],
                     [line(2.5, (14, 7), (14, 27)), ring(14, 4.5, 2.4, 3.6), line(2.5, (8, 11), (20, 11)),
                      line(2.5, (5, 19), (8, 25), (14, 28), (20, 25), (23, 19))]),
    # anchor (14, 19.2): amidships
    "Boat": tinted([outline(1.5, (3, 17), (29, 17), (24, 23), (8, 23)), outline(1.5, (14, 3), (14, 15), (25, 15))],
                   [polygon((3, 17), (29, 17), (24, 23), (8, 23)), polygon((14, 3), (14, 15), (25, 15))]),
    # anchor (14.67, 25.26): the waterline under the can
    "Buoy_can": tinted([outline(1.5, (9, 8), (20.3, 8), (20.3, 25.26), (9, 25.26)), line(1.5, (4, 25.26), (26, 25.26))],
                       [rect(9, 8, 20.3, 25.26)]),
    # anchor (18, 29.47): the foot of the pole
    "Buoy_cardinal": tinted([line(2, (18, 29.47), (18, 14)), line(1.5, (11, 29.47), (25, 29.47))]
                            + triangle(18, 2, 23, 8, 13, 8)[1] + triangle(18, 14, 23, 8.5, 13, 8.5)[1],
                            triangle(18, 2, 23, 8, 13, 8)[0] + triangle(18, 14, 23, 8.5, 13, 8.5)[0]),
    # anchor (14.67, 26.88): the waterline under the cone
    "Buoy_conical": tinted(triangle(14.67, 5, 22.5, 26.88, 6.8, 26.88)[1] + [line(1.5, (3, 26.88), (26, 26.88))],
                           triangle(14.67, 5, 22.5, 26.88, 6.8, 26.88)[0]),
    "Buoy_round": tinted([ring(14.67, 18.5, 8.4, 9.8), line(1.5, (3, 26.88), (26, 26.88))],
                         [disc(14.67, 18.5, 8.4)]),
    # anchor (18, 17): the middle of the car
    "Car": tinted([outline(1.5, (4, 12), (9, 6), (24, 6), (30, 12), (30, 22), (4, 22)),
                   ring(10, 23, 2.5, 4), ring(24, 23, 2.5, 4)],
                  [polygon((4, 12), (9, 6), (24, 6), (30, 12), (30, 22), (4, 22))]),
    # anchor (14.77, 14.77): the centre
    "Circle": tinted([ring(14.77, 14.77, 11.5, 13), ring(14.77, 14.77, 7, 8.5)], [ring(14.77, 14.77, 8.5, 11.5)]),
    # anchor (18, 17): the body
    "Deer": tinted([outline(1.5, (8, 13), (25, 13), (27, 20), (8, 20)), line(1.5, (10, 20), (10, 29)),
                    line(1.5, (25, 20), (25, 29)), line(1.5, (25, 13), (28, 6), (31, 5)),
                    line(1.2, (28, 6), (26, 1)), line(1.2, (28, 6), (31, 2))],
                   [polygon((8, 13), (25, 13), (27, 20), (8, 20)), disc(29, 6, 2.5)]),
    # anchor (16.52, 14.93): the door's middle
    "Exit": tinted([outline(1.5, (9, 3), (24, 3), (24, 27), (9, 27)), line(2, (13, 15), (29, 15)),
                    line(2, (25, 11), (29, 15), (25, 19))],
                   [rect(9, 3, 24, 27)]),
    # anchor (16, 16): fixed colours
    "First_aid": fixed([(BLACK, [rect(3, 3, 29, 29)]), (WHITE, [rect(4.5, 4.5, 27.5, 27.5)]),
                        (RED, [rect(13, 7, 19, 25), rect(7, 13, 25, 19)])]),
    # anchor (13, 15.06): the fish's middle
    "Fish": tinted([outline(1.5, (3, 15.06), (10, 9), (20, 9), (25, 15.06), (20, 21), (10, 21)),
                    outline(1.5, (25, 15.06), (30, 9), (30, 21))],
                   [polygon((3, 15.06), (10, 9), (20, 9), (25, 15.06), (20, 21), (10, 21)),
                    polygon((25, 15.06), (30, 9), (30, 21))]),
    # anchor (15, 27): the foot of the pump
    "Fuel": tinted([outline(1.5, (8, 4), (20, 4), (20, 27), (8, 27)), line(1.5, (20, 10), (25, 12), (25, 22), (27, 22)),
                    line(1.5, (4, 27), (24, 27))],
                   [rect(8, 4, 20, 27)]),
    # anchor (9, 30.06): the point of the pin
    "G_pin": tinted([outline(1.5, (3, 14), (15, 14), (9, 30.06)), ring(9, 10, 6, 7.5)],
                    [disc(9, 10, 6), polygon((3, 13), (15, 13), (9, 30.06))]),
    # anchor (17, 19.69): the box
    "Geocache": tinted([outline(1.5, (6, 11), (28, 11), (28, 28), (6, 28)), line(1.5, (6, 16), (28, 16))],
                       [rect(6, 11, 28, 28)]),
    # anchor (20, 26): the door's foot
    "House": tinted([outline(1.5, (4, 14), (16, 4), (28, 14), (28, 26), (4, 26)),
                     outline(1.5, (17, 18), (23, 18), (23, 26), (17, 26))],
                    [polygon((4, 14), (16, 4), (28, 14), (28, 26), (4, 26))]),
    # anchor (15.24, 15.24): fixed colours, a lifebuoy
    "MOB": fixed([(BLACK, [ring(15.24, 15.24, 6, 14)]), (WHITE, [ring(15.24, 15.24, 7, 13)]),
                  (RED, [lambda x, y: ring(15.24, 15.24, 7, 13)(x, y) and (x - 15.24) * (y - 15.24) > 0])]),
    # anchor (16, 23): the jaw
    "Skull": tinted([ring(16, 13, 9, 10.5), outline(1.5, (10, 19), (22, 19), (22, 26), (10, 26)),
                     disc(12.5, 13, 2.5), disc(19.5, 13, 2.5)],
                    [disc(16, 13, 9), rect(10, 19, 22, 26)]),
    # anchor (14.22, 14.22): the centre
    "Square": tinted([outline(1.5, (5, 5), (23.44, 5), (23.44, 23.44), (5, 23.44))], [rect(5, 5, 23.44, 23.44)]),
    # anchor (22, 23): the tent's door
    "Tent": tinted(triangle(22, 5, 31, 23, 13, 23)[1] + [line(1.5, (22, 12), (22, 23))],
                   triangle(22, 5, 31, 23, 13, 23)[0]),
    # anchor (10.67, 10.67): the centre
    "Tinydot": tinted([ring(10.67, 10.67, 3, 4.2)], [disc(10.67, 10.67, 3)]),
    # anchor (14.22, 14.22): the turn of the arrow
    "Trackback": tinted([ring(14.22, 14.22, 9.5, 11)], [ring(14.22, 14.22, 6.5, 9.5), polygon((24, 14), (30, 14), (27, 20))]),
    # anchor (14.93, 17.23): inside the triangle
    "Triangle": tinted(triangle(14.93, 4, 27, 26, 3, 26)[1], triangle(14.93, 4, 27, 26, 3, 26)[0]),
    # anchor (16, 18): the middle of the sign
    "Warning": tinted(triangle(16, 3, 30, 28, 2, 28)[1] + [line(3, (16, 11), (16, 20)), disc(16, 24.5, 1.8)],
                      triangle(16, 3, 30, 28, 2, 28)[0]),
    # anchor (13, 26.18): the broken hull on the ground
    "Wreck": tinted([outline(1.5, (3, 20), (12, 20), (14, 24), (16, 20), (28, 20), (24, 26.18), (7, 26.18)),
                     line(2, (18, 20), (24, 6))],
                    [polygon((3, 20), (12, 20), (14, 24), (16, 20), (28, 20), (24, 26.18), (7, 26.18))]),
}


def main():
    for name, parts in ICONS.items():
        for suffix, size in (("", 32), ("@2x", 64)):
            write_png("%s%s.png" % (name, suffix), draw(size, parts["base"]))
            if "colour" in parts:
                write_png("%s_c%s.png" % (name, suffix), draw(size, parts["colour"]))


if __name__ == "__main__":
    main()
