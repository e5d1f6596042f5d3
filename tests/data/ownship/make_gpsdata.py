#!/usr/bin/env python3
"""Writes gpsdata.vttf, the own-ship state file of the tests (run in this folder).

An object file: the magic, a chunk holding the file type id, then one chunk
with the odometer total and the altitude filter, all little-endian. A chunk
is the tag byte 190 and its length counted from the tag.
"""
import struct

MAGIC = 0x73ACF249
FILE_TYPE = 0x23592A83


def chunk(payload):
    return struct.pack("<BI", 190, 5 + len(payload)) + payload


state = struct.pack(
    "<ddddd" "I" "dd",
    12345.5,  # odometer total, metres
    30.0,  # GPS altitude time constant, seconds
    1780315200.0,  # last altitude update, seconds since 1970
    42.25,  # filtered altitude
    -1.5,  # offset
    2,  # mode: GPS smoothed
    0.0,  # reference pressure: none
    10.0,  # pressure time constant, seconds
)

with open("gpsdata.vttf", "wb") as f:
    f.write(struct.pack("<I", MAGIC) + chunk(struct.pack("<I", FILE_TYPE)) + chunk(state))
