#!/usr/bin/env python3
"""Builds the AIS fixture log and its expected values.

  ais_fixture.py log > ais.log
      Encodes the vessel reports listed below as VDM/VDO sentences.
  gpsdecode -u -j < ais.log | ais_fixture.py expected ais.log > ais.expected
      Turns the raw field values of an independent decoder into one line of
      expected values per log line, in the units and with the "not
      available" rules of the program's decoder. Lines the decoder must
      drop, and fragments before the last, get fixed texts.
  ais_fixture.py sart > sart-overboard.log
      A boat circling back around a person in the water: one RMC a second
      and the reports of the person's AIS-SART (man overboard, MMSI
      972000001) about 200 m off. Its expected file comes from the
      program's decoder: nmea_log_oracle --regenerate sart-overboard.log.
  ais_fixture.py closing > closing-target.log
      A boat at rest and a class A vessel passing 250 m off once a loop of
      the replay; its expected file comes from the program's decoder too.
"""

import json
import math
import sys

SIXBIT = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?"


def text_bits(text, chars):
    text = text.upper().ljust(chars, "@")[:chars]
    return [(SIXBIT.index(c), 6) for c in text]


def position(degrees):
    return round(degrees * 600000)


def bits_of(fields):
    out = ""
    for value, width in fields:
        out += format(value & ((1 << width) - 1), "0%db" % width)
    return out


def armour(bits):
    fill = (-len(bits)) % 6
    bits += "0" * fill
    chars = ""
    for i in range(0, len(bits), 6):
        v = int(bits[i:i + 6], 2)
        chars += chr(v + 48 if v < 40 else v + 56)
    return chars, fill


def sentence(body):
    checksum = 0
    for c in body[1:]:
        checksum ^= ord(c)
    return "%s*%02X" % (body, checksum)


def fragments(address, bits, sequence, channel, per_fragment=60):
    payload, fill = armour(bits)
    parts = [payload[i:i + per_fragment] for i in range(0, len(payload), per_fragment)]
    lines = []
    for n, part in enumerate(parts, 1):
        seq = str(sequence) if len(parts) > 1 else ""
        f = fill if n == len(parts) else 0
        lines.append(sentence("!%s,%d,%d,%s,%s,%s,%d" % (address, len(parts), n, seq, channel, part, f)))
    return lines


def type123(kind, mmsi, status, rot, sog, lon, lat, cog, heading, second):
    return bits_of([(kind, 6), (0, 2), (mmsi, 30), (status, 4), (rot, 8), (sog, 10), (1, 1),
                    (position(lon), 28), (position(lat), 27), (cog, 12), (heading, 9), (second, 6),
                    (0, 2), (0, 3), (0, 1), (0x1234, 19)])


def type4(kind, mmsi, year, month, day, hour, minute, second, lon, lat):
    return bits_of([(kind, 6), (0, 2), (mmsi, 30), (year, 14), (month, 4), (day, 5), (hour, 5), (minute, 6),
                    (second, 6), (1, 1), (position(lon), 28), (position(lat), 27), (7, 4), (0, 10), (0, 1),
                    (0x2345, 19)])


def type5(mmsi, imo, callsign, name, shiptype, bow, stern, port, starboard, month, day, hour, minute,
          draught, destination):
    return bits_of([(5, 6), (0, 2), (mmsi, 30), (0, 2), (imo, 30)] + text_bits(callsign, 7) + text_bits(name, 20)
                   + [(shiptype, 8), (bow, 9), (stern, 9), (port, 6), (starboard, 6), (1, 4), (month, 4),
                      (day, 5), (hour, 5), (minute, 6), (draught, 8)] + text_bits(destination, 20)
                   + [(0, 1), (0, 1)])


def type9(mmsi, altitude, sog, lon, lat, cog, second):
    return bits_of([(9, 6), (0, 2), (mmsi, 30), (altitude, 12), (sog, 10), (0, 1), (position(lon), 28),
                    (position(lat), 27), (cog, 12), (second, 6), (0, 8), (1, 1), (0, 3), (0, 1), (0, 1),
                    (0x3456, 20)])


def type18_fields(mmsi, sog, lon, lat, cog, heading, second):
    return [(18, 6), (0, 2), (mmsi, 30), (0, 8), (sog, 10), (0, 1), (position(lon), 28), (position(lat), 27),
            (cog, 12), (heading, 9), (second, 6)]


def type18(mmsi, sog, lon, lat, cog, heading, second):
    return bits_of(type18_fields(mmsi, sog, lon, lat, cog, heading, second)
                   + [(0, 2), (1, 1), (0, 1), (1, 1), (1, 1), (1, 1), (0, 1), (0, 1), (0x60006, 20)])


def type19(mmsi, sog, lon, lat, cog, heading, second, name, shiptype, bow, stern, port, starboard):
    fields = [(19, 6), (0, 2), (mmsi, 30), (0, 8), (sog, 10), (0, 1), (position(lon), 28), (position(lat), 27),
              (cog, 12), (heading, 9), (second, 6), (0, 4)]
    return bits_of(fields + text_bits(name, 20) + [(shiptype, 8), (bow, 9), (stern, 9), (port, 6),
                                                   (starboard, 6), (1, 4), (0, 1), (1, 1), (0, 1), (0, 4)])


def type21(mmsi, aid, name, lon, lat):
    return bits_of([(21, 6), (0, 2), (mmsi, 30), (aid, 5)] + text_bits(name, 20)
                   + [(1, 1), (position(lon), 28), (position(lat), 27), (0, 9), (0, 9), (0, 6), (0, 6), (7, 4),
                      (60, 6), (0, 1), (0, 8), (0, 1), (0, 1), (0, 1), (0, 1)])


def type24a(mmsi, name):
    return bits_of([(24, 6), (0, 2), (mmsi, 30), (0, 2)] + text_bits(name, 20))


def type24b(mmsi, shiptype, vendor, callsign, bow, stern, port, starboard):
    return bits_of([(24, 6), (0, 2), (mmsi, 30), (1, 2), (shiptype, 8)] + text_bits(vendor, 7)
                   + text_bits(callsign, 7) + [(bow, 9), (stern, 9), (port, 6), (starboard, 6), (0, 6)])


# Expected texts of lines that publish no complete message.
PARTIAL = "partial"
DROPPED = "dropped"
# The reference decoder reports the two parts of a type 24 message as one
# record after part B; part A is checked against that record.
PART_A_OF_NEXT = object()


def log_lines():
    """(line, what the decoder must make of it) in log order; None means decoded."""
    out = []

    def add(lines, last=None):
        for line in lines[:-1]:
            out.append((line, PARTIAL))
        out.append((lines[-1], last))

    add(fragments("AIVDM", type123(1, 244660821, 0, 25, 124, 4.478612, 51.903367, 2153, 214, 37), 0, "A"))
    add(fragments("AIVDM", type123(1, 211234560, 5, -128, 0, 8.541667, 53.532333, 3600, 511, 12), 0, "B"))
    add(fragments("AIVDM", type123(2, 257098230, 0, -42, 87, 10.720555, 59.897222, 1045, 103, 58), 0, "A"))
    add(fragments("AIVDM", type123(3, 538006212, 1, 127, 1023, -5.352, 36.127, 2720, 275, 60), 0, "B"))
    add(fragments("AIVDM", type123(1, 265547250, 0, 0, 0, 181.0, 91.0, 3600, 511, 63), 0, "A"))
    add(fragments("AIVDM", type4(4, 2442000, 2026, 12, 5, 12, 34, 56, 4.289833, 51.988), 0, "B"))
    add(fragments("AIVDM", type4(11, 244123456, 2026, 12, 5, 12, 35, 1, 4.05, 51.97), 0, "A"))
    add(fragments("AIVDM", type5(244660821, 9434761, "PBXZ", "MAAS TRADER", 70, 110, 30, 12, 8, 12, 7, 14, 30,
                                 62, "NLRTM>DEHAM"), 3, "A"))
    add(fragments("AIVDM", type9(111232511, 303, 102, 3.98, 51.89, 2305, 21), 0, "B"))
    add(fragments("AIVDM", type18(244730456, 61, 4.42, 51.95, 1873, 190, 44), 0, "A"))
    add(fragments("AIVDO", type18(244010203, 52, 4.41, 51.96, 900, 88, 5), 0, "A"))
    add(fragments("AIVDM", type19(244870321, 75, 4.3, 51.91, 3001, 300, 17, "ZEEMEEUW", 37, 8, 4, 2, 2), 0, "B"))
    add(fragments("AIVDM", type21(992446001, 1, "MAASMOND N@@", 4.0333, 51.9833), 0, "A"))
    add(fragments("AIVDM", type24a(244870322, "DE NIEUWE HOOP"), 0, "B"), PART_A_OF_NEXT)
    add(fragments("AIVDM", type24b(244870322, 36, "SRTABCD", "PD6543", 7, 3, 1, 2), 0, "B"))

    # Two two-part type 5 messages interleaved on both channels.
    first = fragments("AIVDM", type5(235067890, 9321483, "MZHL7", "CELTIC SPIRIT", 80, 150, 33, 15, 13, 12, 8, 6, 0,
                                     95, "GBIMM"), 4, "A")
    second = fragments("AIVDM", type5(219001234, 0, "OXAB2", "NORDIC STAR", 60, 90, 20, 8, 8, 1, 2, 3, 4, 41,
                                      "DKAAR"), 4, "B")
    out.append((first[0], PARTIAL))
    out.append((second[0], PARTIAL))
    out.append((first[1], None))
    out.append((second[1], None))

    # A second fragment whose first never came.
    orphan = fragments("AIVDM", type5(244000111, 1, "PA1", "LOST", 70, 1, 1, 1, 1, 1, 1, 1, 1, 1, "X"), 7, "A")
    out.append((orphan[1], DROPPED))
    # A position report cut short.
    short_payload = armour(type123(1, 244660821, 0, 0, 50, 4.4, 51.9, 100, 100, 1))[0][:20]
    out.append((sentence("!AIVDM,1,1,,A,%s,0" % short_payload), DROPPED))
    # Armour with characters outside the 6-bit alphabet.
    garbled = armour(type123(1, 244660821, 0, 0, 50, 4.4, 51.9, 100, 100, 1))[0]
    garbled = garbled[:10] + "xyz" + garbled[13:]
    out.append((sentence("!AIVDM,1,1,,B,%s,0" % garbled), DROPPED))
    return out


# The man-overboard replay.
SART_MMSI = 972000001
SART_START = 1749895200  # 2025-06-14 10:00:00 UTC
SART_SECONDS = 300
SART_REPORT_EVERY = 5  # seconds
SART_PLACE = (52.7, 5.3)  # where the person went in, on the IJsselmeer
SART_DRIFT = 0.15  # m/s towards the east
BOAT_RADIUS = 200.0  # metres from the person
BOAT_SPEED = 3.0  # knots
METRES_PER_DEGREE = 111320.0


def offset(place, east, north):
    lat, lon = place
    return (lat + north / METRES_PER_DEGREE,
            lon + east / (METRES_PER_DEGREE * math.cos(math.radians(lat))))


def nmea_angle(degrees, width):
    whole = int(degrees)
    return "%0*d%07.4f" % (width, whole, (degrees - whole) * 60.0)


def rmc(when, place, sog, cog):
    t = divmod(when % 86400, 60)
    hms = "%02d%02d%02d" % (t[0] // 60, t[0] % 60, t[1])
    return sentence("$GPRMC,%s,A,%s,N,%s,E,%.1f,%.1f,140625,,,A"
                    % (hms, nmea_angle(place[0], 2), nmea_angle(place[1], 3), sog, cog))


def sart_lines():
    """The boat goes round the drifting person clockwise at BOAT_RADIUS."""
    turn = BOAT_SPEED * 0.5144444 / BOAT_RADIUS  # radians a second
    out = []
    for second in range(SART_SECONDS):
        person = offset(SART_PLACE, SART_DRIFT * second, 0.0)
        bearing = math.radians(200.0) + turn * second  # from the person to the boat
        boat = offset(person, BOAT_RADIUS * math.sin(bearing), BOAT_RADIUS * math.cos(bearing))
        course = (math.degrees(bearing) + 90.0) % 360.0
        out.append(rmc(SART_START + second, boat, BOAT_SPEED, course))
        if second % SART_REPORT_EVERY == 0:
            drift = round(SART_DRIFT / 0.5144444 * 10)
            report = type123(1, SART_MMSI, 14, -128, drift, person[1], person[0], 900, 511,
                             (SART_START + second) % 60)
            out += fragments("AIVDM", report, 0, "AB"[second // SART_REPORT_EVERY % 2])
    return out


# The closing-target replay: a boat at rest and a vessel passing close by.
CLOSING_MMSI = 244123001
CLOSING_START = 1749902400  # 2025-06-14 12:00:00 UTC
CLOSING_SECONDS = 120
CLOSING_REPORT_EVERY = 3  # seconds
CLOSING_BOAT = (52.849, 5.313)  # at rest on the IJsselmeer
CLOSING_ABEAM = 250.0  # metres east of the boat where the vessel passes
CLOSING_SPEED = 12.0  # knots, northwards


def closing_lines():
    """The vessel runs north past the boat, from as far south as it gets
    north in the loop, so that every loop of the replay brings it by again."""
    speed = CLOSING_SPEED * 0.5144444  # m/s
    out = []
    for second in range(CLOSING_SECONDS):
        out.append(rmc(CLOSING_START + second, CLOSING_BOAT, 0.0, 0.0))
        if second % CLOSING_REPORT_EVERY == 0:
            north = speed * (second - CLOSING_SECONDS / 2)
            vessel = offset(CLOSING_BOAT, CLOSING_ABEAM, north)
            report = type123(1, CLOSING_MMSI, 0, 0, round(CLOSING_SPEED * 10), vessel[1], vessel[0], 0, 0,
                             (CLOSING_START + second) % 60)
            out += fragments("AIVDM", report, 0, "AB"[second // CLOSING_REPORT_EVERY % 2])
    return out


def rate_of_turn(raw):
    root = raw / 4.733
    square = root * root
    if square >= 720.0:
        return "0.0(invalid)"
    return "%.1f" % (-square if raw < 0 else square)


def tenths_knot(raw):
    speed = raw * 0.1
    return 0.0 if speed > 100.0 else speed


def degrees(raw):
    return "%.6f" % (raw * 1.6666666666666667e-6)


def trim(text):
    return text.rstrip(" @")


def ship_type_text(code):
    if code >= 100:
        return "Type %d" % code
    t, u = divmod(code, 10)
    if t == 3:
        return ["Fishing", "Towing", "Big Towing", "Dredging", "Diving", "Military", "Sailing",
                "Pleasure craft", "Type 38", "Type 39"][u]
    if t == 5:
        return ["Pilot", "Search and rescue", "Tug", "Tender", "Anti-pollution", "Law enforcement", "Type 56",
                "Type 57", "Medical", "Type 59"][u]
    tens = ["Unknown", "1", "WIG", "", "HSC", "", "Passenger ship", "Cargo ship", "Tanker", "Ship"][t]
    units = ["", ":Haz A", ":Haz B", ":Haz C", ":Haz D", "", "", "", "", ""][u]
    return tens + units


def expected_line(m, channel, part_a=False):
    kind = m["type"]
    parts = ["type=%d" % kind, "mmsi=%d" % m["mmsi"], "channel=%s" % channel]
    if kind in (1, 2, 3):
        parts += ["status=%d" % m["status"], "rot=%s" % rate_of_turn(m["turn"]),
                  "sog=%.1f" % tenths_knot(m["speed"]), "lat=%s" % degrees(m["lat"]), "lon=%s" % degrees(m["lon"]),
                  "cog=%.1f" % (m["course"] * 0.1), "heading=%d" % m["heading"], "second=%d" % m["second"]]
    elif kind in (4, 11):
        parts += ["utc=%s" % m["timestamp"].replace("T", " ").rstrip("Z"), "lat=%s" % degrees(m["lat"]), "lon=%s" % degrees(m["lon"])]
    elif kind == 5:
        parts += ["imo=%d" % m["imo"], "callsign=%s" % trim(m["callsign"]), "name=%s" % trim(m["shipname"]),
                  "shiptype=%d(%s)" % (m["shiptype"], ship_type_text(m["shiptype"])),
                  "dims=%d/%d/%d/%d" % (m["to_bow"], m["to_stern"], m["to_port"], m["to_starboard"]),
                  "eta=%s" % m["eta"].replace("T", " ").rstrip("Z"),
                  "draught=%.1f" % (m["draught"] * 0.1), "destination=%s" % trim(m["destination"])]
    elif kind == 9:
        parts += ["altitude=%d" % m["alt"], "sog=%.1f" % m["speed"], "lat=%s" % degrees(m["lat"]),
                  "lon=%s" % degrees(m["lon"]), "cog=%.1f" % (m["course"] * 0.1), "second=%d" % m["second"]]
    elif kind in (18, 19):
        parts += ["sog=%.1f" % tenths_knot(m["speed"]), "lat=%s" % degrees(m["lat"]), "lon=%s" % degrees(m["lon"]),
                  "cog=%.1f" % (m["course"] * 0.1), "heading=%d" % m["heading"], "second=%d" % m["second"]]
        if kind == 19:
            parts += ["name=%s" % trim(m["shipname"]),
                      "shiptype=%d(%s)" % (m["shiptype"], ship_type_text(m["shiptype"])),
                      "dims=%d/%d/%d/%d" % (m["to_bow"], m["to_stern"], m["to_port"], m["to_starboard"])]
    elif kind == 21:
        parts += ["aid=%d" % m["aid_type"], "name=%s" % trim(m["name"]), "lat=%s" % degrees(m["lat"]),
                  "lon=%s" % degrees(m["lon"])]
    elif kind == 24:
        if part_a:
            parts += ["part=A", "name=%s" % trim(m["shipname"])]
        else:
            vendor = m.get("vendorid", "")
            parts += ["part=B", "shiptype=%d(%s)" % (m["shiptype"], ship_type_text(m["shiptype"])),
                      "vendor=%s" % trim(vendor), "callsign=%s" % trim(m["callsign"]),
                      "dims=%d/%d/%d/%d" % (m["to_bow"], m["to_stern"], m["to_port"], m["to_starboard"])]
    return " ".join(parts)


def print_log(header, lines):
    for line in header.splitlines():
        print("# " + line)
    for line in lines:
        print(line)


SART_HEADER = """Generated by ais_fixture.py sart: a boat circling back at 3 knots, 200 m around a person in
the water on the IJsselmeer, one RMC a second for five minutes, and every 5 s a report of the
person's AIS-SART (man overboard, MMSI 972000001, status 14) drifting east at 0.3 knots.
Expected values in sart-overboard.expected come from nmea_log_oracle --regenerate."""

CLOSING_HEADER = """Generated by ais_fixture.py closing: a boat at rest on the IJsselmeer, one RMC a second for two
minutes, and every 3 s a report of a class A vessel (MMSI 244123001) running north at 12 knots
that passes 250 m east of it; replayed in a loop, it comes by again every two minutes.
Expected values in closing-target.expected come from nmea_log_oracle --regenerate."""


def main():
    if sys.argv[1] == "sart":
        print_log(SART_HEADER, sart_lines())
    elif sys.argv[1] == "closing":
        print_log(CLOSING_HEADER, closing_lines())
    elif sys.argv[1] == "log":
        print("# Generated by ais_fixture.py: VDM/VDO reports of vessels, base stations, an aircraft and an aid")
        print("# to navigation off the Dutch and Danish coasts, covering every decoded message type, interleaved")
        print("# two-part messages, an orphan fragment, a truncated and a garbled payload. Expected values in")
        print("# ais.expected come from an independent decoder (gpsdecode -u -j) via 'ais_fixture.py expected'.")
        for line, _ in log_lines():
            print(line)
    else:
        decoded = [json.loads(l) for l in sys.stdin if l.strip().startswith("{")]
        decoded = [d for d in decoded if d.get("class") == "AIS"]
        cursor = 0
        for line, fate in log_lines():
            channel = line.split(",")[4]
            if fate is PART_A_OF_NEXT:
                print(expected_line(decoded[cursor], channel, part_a=True))
            elif fate is not None:
                print(fate)
            else:
                print(expected_line(decoded[cursor], channel))
                cursor += 1


if __name__ == "__main__":
    main()
