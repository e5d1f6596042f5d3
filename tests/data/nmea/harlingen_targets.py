#!/usr/bin/env python3
"""Expected values of the AIS reports of harlingen-ais.log that the target
tests use, decoded by an independent decoder.

  harlingen_targets.py harlingen-ais.log > harlingen-ais.targets

Needs gpsdecode (Debian package gpsd-clients) once, to write the file; the
tests read only the file. harlingen-ais.log is a real capture from a boat
moored in Harlingen on 2014-04-16 (the Signal K server's sample data,
Apache-2.0, harlingen-ais.LICENSE).

Each output line: a label, the log line numbers (1-based) of the report,
then field=value pairs, separated by tabs, in the program's units: degrees, knots, degrees true;
"heading=511" and "cog=360.0" mean not available.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ais_fixture import ship_type_text, trim  # noqa: E402

REPORTS = [
    ("class_a_position", [129]),
    ("class_a_static", [3836, 3837]),
    ("class_b_heading_511", [780]),
    ("class_b_slow", [273]),
]


def decode(lines):
    out = subprocess.run(["gpsdecode", "-u", "-j"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    records = [json.loads(l) for l in out.splitlines() if l.startswith("{")]
    if len(records) != 1:
        sys.exit("expected one message from %r" % lines)
    return records[0]


def eta(text):
    """"MM-DDTHH:MMZ" as "month/day/hour/minute"."""
    month, rest = text.split("-")
    day, clock = rest.split("T")
    hour, minute = clock.rstrip("Z").split(":")
    return "%d/%d/%d/%d" % (int(month), int(day), int(hour), int(minute))


def describe(m):
    parts = ["type=%d" % m["type"], "mmsi=%d" % m["mmsi"]]
    if m["type"] in (1, 2, 3, 18):
        parts += ["lat=%.6f" % (m["lat"] / 600000.0), "lon=%.6f" % (m["lon"] / 600000.0),
                  "sog=%.1f" % (m["speed"] * 0.1), "cog=%.1f" % (m["course"] * 0.1), "heading=%d" % m["heading"]]
    if m["type"] in (1, 2, 3):
        parts += ["status=%d" % m["status"]]
    if m["type"] == 5:
        parts += ["name=%s" % trim(m["shipname"]), "shiptype=%s" % ship_type_text(m["shiptype"]),
                  "length=%d" % (m["to_bow"] + m["to_stern"]), "callsign=%s" % trim(m["callsign"]),
                  "destination=%s" % trim(m["destination"]), "eta=%s" % eta(m["eta"])]
    return "\t".join(parts)


def main():
    log = open(sys.argv[1]).read().split("\n")
    print("# Written by harlingen_targets.py from gpsdecode; do not edit.")
    for label, numbers in REPORTS:
        m = decode([log[n - 1] for n in numbers])
        print("%s\tlines=%s\t%s" % (label, ",".join(str(n) for n in numbers), describe(m)))


if __name__ == "__main__":
    main()
