#!/usr/bin/env python3
"""Writes the icons of the chart toolbar and of the track buttons into qml/
(run from anywhere): zoom in and out (a magnifier with a plus or a minus),
a more and a less detailed map (a folded map with a plus or a minus badge),
the brass padlock of the screen lock, and pause and resume. Plain SVG on a
32 x 32 canvas in the colours of the other menu icons."""
import os

QML = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qml")

GREY = "#424242"
BLUE = "#1e88e5"
GREEN = "#43a047"
ORANGE = "#fb8c00"
WHITE = "#ffffff"


def svg(*elements):
    body = "".join("  " + element + "\n" for element in elements)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            + body + "</svg>\n")


def magnifier(plus):
    """A lens with a handle to the bottom right and the sign inside."""
    sign = [f'<path d="M9 13 H17" stroke="{BLUE}" stroke-width="3" stroke-linecap="round"/>']
    if plus:
        sign.append(f'<path d="M13 9 V17" stroke="{BLUE}" stroke-width="3" stroke-linecap="round"/>')
    return svg(f'<circle cx="13" cy="13" r="9" fill="{WHITE}" stroke="{GREY}" stroke-width="3"/>',
               f'<path d="M20 20 L28 28" stroke="{GREY}" stroke-width="4" stroke-linecap="round"/>',
               *sign)


def folded_map(plus):
    """A map folded in three panels with a round badge at the bottom right."""
    badge = GREEN if plus else ORANGE
    sign = ["M19 24 H27"] + (["M23 20 V28"] if plus else [])
    return svg(f'<path d="M2 6 L10 3 L18 6 L26 3 V22 L18 25 L10 22 L2 25 Z" fill="#81c784" '
               f'stroke="{GREY}" stroke-width="1.5" stroke-linejoin="round"/>',
               f'<path d="M10 3 V22 M18 6 V25" stroke="{GREY}" stroke-width="1.5"/>',
               f'<path d="M4 16 C8 12 12 18 16 13 S22 10 24 12" fill="none" stroke="{BLUE}" stroke-width="2"/>',
               f'<circle cx="23" cy="24" r="7" fill="{badge}" stroke="{WHITE}" stroke-width="1.5"/>',
               *(f'<path d="{d}" stroke="{WHITE}" stroke-width="2.5" stroke-linecap="round"/>' for d in sign))


def brass_lock():
    return svg('<path d="M10 15 V10.5 A6 6 0 0 1 22 10.5 V15" fill="none" stroke="#8d6e63" stroke-width="3.5"/>',
               '<rect x="6" y="14" width="20" height="15" rx="2.5" fill="#c9a227" stroke="#8a6d0b" stroke-width="1.5"/>',
               '<rect x="8" y="16" width="16" height="2" rx="1" fill="#f1d77a"/>',
               '<circle cx="16" cy="21.5" r="2.2" fill="#5d4037"/>',
               '<rect x="15" y="22" width="2" height="4.5" fill="#5d4037"/>')


def pause():
    return svg(f'<rect x="7" y="5" width="6.5" height="22" rx="1.5" fill="{ORANGE}"/>',
               f'<rect x="18.5" y="5" width="6.5" height="22" rx="1.5" fill="{ORANGE}"/>')


def resume():
    return svg(f'<path d="M9 5 L27 16 L9 27 Z" fill="{GREEN}" stroke="{GREEN}" stroke-width="2" '
               'stroke-linejoin="round"/>')


ICONS = {
    "zoom_in.svg": magnifier(True),
    "zoom_out.svg": magnifier(False),
    "scale_in.svg": folded_map(True),
    "scale_out.svg": folded_map(False),
    "lock_brass.svg": brass_lock(),
    "pause.svg": pause(),
    "resume.svg": resume(),
}

if __name__ == "__main__":
    for name, text in ICONS.items():
        with open(os.path.join(QML, name), "w", encoding="ascii") as out:
            out.write(text)
