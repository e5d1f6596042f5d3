#!/usr/bin/env python3
"""Writes tests/data/gpx/overlay-list-export.tsv: gpsbabel's reading of the
GPX file the overlay list exports in the test AnExportReadsAsGpsbabelReadsIt,
which compares its export with this listing.

    scripts/make-overlay-list-export-listing.py [overlay_list_tests binary]

The test binary (default build/test/tests/app/overlay_list_tests) keeps its
export where OSTREL_KEEP_OVERLAY_LIST_EXPORT says; gpsbabel (Debian package
gpsbabel) reads it and writes it again as GPX, which is listed here. Needs
gpsbabel once, to write the file; the test reads only the file.

Each line, tab-separated: "waypoint", "routepoint" or "trackpoint" with the
point's name, latitude and longitude (7 decimals) and, for track points, the
time in seconds since 1970; "route" or "track" with the name and the number
of points, before its points.
"""

import datetime
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LISTING = os.path.join(ROOT, "tests", "data", "gpx", "overlay-list-export.tsv")
GPX = "{http://www.topografix.com/GPX/1/1}"


def text(element, name):
    child = element.find(GPX + name)
    return child.text or "" if child is not None else ""


def point_line(kind, point):
    fields = [kind, text(point, "name"), "%.7f" % float(point.get("lat")), "%.7f" % float(point.get("lon"))]
    if kind == "trackpoint":
        time = datetime.datetime.fromisoformat(text(point, "time").replace("Z", "+00:00"))
        fields.append(str(int(time.timestamp())))
    return "\t".join(fields)


def listing(gpx):
    root = ElementTree.fromstring(gpx)
    lines = [point_line("waypoint", point) for point in root.findall(GPX + "wpt")]
    for route in root.findall(GPX + "rte"):
        points = route.findall(GPX + "rtept")
        lines.append("route\t%s\t%d" % (text(route, "name"), len(points)))
        lines += [point_line("routepoint", point) for point in points]
    for track in root.findall(GPX + "trk"):
        points = track.findall(GPX + "trkseg/" + GPX + "trkpt")
        lines.append("track\t%s\t%d" % (text(track, "name"), len(points)))
        lines += [point_line("trackpoint", point) for point in points]
    return lines


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "test", "tests", "app",
                                                                 "overlay_list_tests")
    with tempfile.TemporaryDirectory() as folder:
        export = os.path.join(folder, "export.gpx")
        environment = dict(os.environ, OSTREL_KEEP_OVERLAY_LIST_EXPORT=export)
        # The comparison may fail while the listing is out of date.
        subprocess.run([binary, "--gtest_filter=OverlayList.AnExportReadsAsGpsbabelReadsIt"], env=environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if not os.path.exists(export):
            sys.exit("the test wrote no export")
        rewritten = subprocess.run(["gpsbabel", "-i", "gpx", "-f", export, "-o", "gpx", "-F", "-"],
                                   capture_output=True, check=True).stdout
    with open(LISTING, "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in listing(rewritten)))


if __name__ == "__main__":
    main()
