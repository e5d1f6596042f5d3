#!/usr/bin/env python3
"""A stand-in directions service for trying route optimisation by hand.

Answers POST /cgi-bin/directions.cgi: the body is the travel mode (u32
length, then its bytes), the point count (u32) and the points (f64
longitude, f64 latitude), little-endian. The reply has one step per pair of
consecutive points, each going out 200 m to the side halfway along (a
dog-leg), so the optimised route is easy to tell from the drawn one.

Usage: python3 scripts/directions-stub.py --port 8090
Then point the program at it while it is closed: add
  CWebEndpoints:route_directions=http%3a%2f%2f127.0.0.1%3a8090
to veltrope.ini.
"""

import argparse
import http.server
import math
import struct
from xml.sax.saxutils import escape

PATH = "/cgi-bin/directions.cgi"
DOG_LEG_METRES = 200.0
EARTH_RADIUS = 6371000.0
SPEEDS = {"walking": 1.4, "bicycling": 4.5, "driving": 14.0}  # m/s


def decode_body(body):
    """(mode, [(lon, lat), ...]) or None when the body is malformed."""
    try:
        (length,) = struct.unpack_from("<I", body, 0)
        if length > 64:
            return None
        mode = body[4:4 + length].decode("ascii")
        offset = 4 + length
        (count,) = struct.unpack_from("<I", body, offset)
        offset += 4
        if offset + 16 * count != len(body):
            return None
        points = [struct.unpack_from("<dd", body, offset + 16 * i) for i in range(count)]
        return mode, points
    except (struct.error, UnicodeDecodeError):
        return None


def encode_value(value):
    value = ~(value << 1) if value < 0 else value << 1
    text = ""
    while value >= 0x20:
        text += chr((0x20 | (value & 0x1F)) + 63)
        value >>= 5
    return text + chr(value + 63)


def encode_polyline(lat_lons):
    text = ""
    last_lat = last_lon = 0
    for lat, lon in lat_lons:
        ilat, ilon = round(lat * 1e5), round(lon * 1e5)
        text += encode_value(ilat - last_lat) + encode_value(ilon - last_lon)
        last_lat, last_lon = ilat, ilon
    return text


def distance(a, b):
    """Metres between two (lat, lon) points on a sphere."""
    lat1, lon1, lat2, lon2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2
    return 2 * EARTH_RADIUS * math.asin(min(1.0, math.sqrt(h)))


def dog_leg(a, b):
    """The point 200 m to the left of the middle of a to b, (lat, lon)."""
    mid_lat, mid_lon = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    north = (b[0] - a[0]) * math.pi / 180 * EARTH_RADIUS
    east = (b[1] - a[1]) * math.pi / 180 * EARTH_RADIUS * math.cos(math.radians(mid_lat))
    length = math.hypot(north, east) or 1.0
    side_north, side_east = east / length * DOG_LEG_METRES, -north / length * DOG_LEG_METRES
    return (mid_lat + math.degrees(side_north / EARTH_RADIUS),
            mid_lon + math.degrees(side_east / (EARTH_RADIUS * math.cos(math.radians(mid_lat)))))


def reply(mode, points):
    lat_lons = [(lat, lon) for lon, lat in points]
    steps = []
    metres = 0.0
    for i in range(len(lat_lons) - 1):
        a, b = lat_lons[i], lat_lons[i + 1]
        bend = dog_leg(a, b)
        metres += distance(a, bend) + distance(bend, b)
        steps.append("<step><maneuver>%s</maneuver><polyline><points>%s</points></polyline></step>"
                     % (escape("Leg %d" % (i + 1)), escape(encode_polyline([a, bend, b]))))
    minutes = max(1, round(metres / SPEEDS.get(mode, 1.4) / 60))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DirectionsResponse><status>OK</status><route>"
            "<summary>Stub %s route</summary><leg>%s<duration><text>%d mins</text></duration>"
            "<start_address>Start</start_address><end_address>End</end_address></leg></route>"
            "</DirectionsResponse>\n" % (escape(mode), "".join(steps), minutes)).encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        decoded = decode_body(body) if self.path == PATH else None
        if decoded is None or len(decoded[1]) < 2:
            self.send_error(400, "Bad request")
            return
        answer = reply(*decoded)
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8090)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("Directions stub on http://127.0.0.1:%d%s" % (args.port, PATH))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
