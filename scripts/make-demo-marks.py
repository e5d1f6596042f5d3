#!/usr/bin/env python3
"""Writes data/sample/ijsselmeer-marks.gpx, the marks the demo profile
imports on its first start: three marks ahead of the boat of the sample
recording, on its course of 230 degrees from the position of the
recording's first RMC line, and a route through them.

Run it from anywhere; it overwrites the file. Standard library only."""

import math
import os

# The first RMC of tests/data/nmea/ijsselmeer-sailing.log:
# 52 51.0093 N, 5 18.8170 E, course over ground 230.5.
START_LAT = 52 + 51.0093 / 60
START_LON = 5 + 18.8170 / 60
COURSE = 230.0
# Nautical miles ahead of the start.
DISTANCES = (0.25, 0.5, 1.0)
NAMES = ("Ahead 1", "Ahead 2", "Ahead 3")
ROUTE_NAME = "Course 230"

EARTH_RADIUS_M = 6371008.8
METRES_PER_NM = 1852.0


def ahead(lat, lon, bearing, metres):
    """The point at the distance along the great circle of the bearing."""
    phi, lam, theta = math.radians(lat), math.radians(lon), math.radians(bearing)
    delta = metres / EARTH_RADIUS_M
    phi2 = math.asin(math.sin(phi) * math.cos(delta) + math.cos(phi) * math.sin(delta) * math.cos(theta))
    lam2 = lam + math.atan2(math.sin(theta) * math.sin(delta) * math.cos(phi),
                            math.cos(delta) - math.sin(phi) * math.sin(phi2))
    return math.degrees(phi2), math.degrees(lam2)


def main():
    points = [(name, *ahead(START_LAT, START_LON, COURSE, nm * METRES_PER_NM))
              for name, nm in zip(NAMES, DISTANCES)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<gpx version="1.1" creator="make-demo-marks.py" xmlns="http://www.topografix.com/GPX/1/1">']
    for name, lat, lon in points:
        lines.append(f'  <wpt lat="{lat:.6f}" lon="{lon:.6f}"><name>{name}</name></wpt>')
    lines.append(f'  <rte><name>{ROUTE_NAME}</name>')
    for name, lat, lon in points:
        lines.append(f'    <rtept lat="{lat:.6f}" lon="{lon:.6f}"><name>{name}</name></rtept>')
    lines.append('  </rte>')
    lines.append('</gpx>')
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'sample', 'ijsselmeer-marks.gpx')
    with open(out + '.tmp', 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(out + '.tmp', out)


if __name__ == '__main__':
    main()
