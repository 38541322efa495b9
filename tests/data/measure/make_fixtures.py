#!/usr/bin/env python3
"""Writes the measurement-block fixtures of older format versions, field by field
from the record tables, independently of the program's writer. Each block's digest
is computed with md5sum. Run from this folder; the .msm files are committed."""
import struct
import subprocess

IDS = {
    1: "90 53 a2 a5 9a c8 56 47 a9 ce 03 a8 f4 2b 2e 6a",
    2: "8a 3e 26 26 15 f6 65 4f 87 68 c7 d7 da 92 e9 08",
    3: "4b 96 6d dc 6c 6e 0c 45 88 b6 a9 3c 52 44 29 48",
    4: "d3 69 a4 10 42 37 39 47 95 6a 0e 2d 8a 55 53 ba",
    7: "51 26 76 df 6e 9b c8 44 a7 9b 86 aa 8b 90 70 b2",
    10: "06 1c 60 a3 da 86 57 40 b0 e1 bd 64 65 fc 6a b6",
    11: "78 2d b7 b5 cb ef ef 47 90 6d 0b e7 e9 51 94 b5",
    12: "7b 1f 50 89 4e 95 b5 4d 8e 54 c4 04 08 38 00 ba",
    15: "70 ca 26 b0 05 2b 06 4d 89 52 65 71 fb a2 77 1c",
}


def base(v, type_id, tail, bounds=(10, 20, 30, 40), pen_width=1, item=0, labelpos=0, label_mix=0, byte60=0):
    """The base part of a record of version v followed by its tail."""
    body = struct.pack("<4i", *bounds)
    body += struct.pack("<i", 0)                      # bPen
    body += struct.pack("<IiiI", 0, pen_width, 0, 0xFF)  # logpen
    body += struct.pack("<i", 0)                      # bBrush
    body += struct.pack("<III", 0, 0, 0)              # logbrush
    if v >= 4:
        body += struct.pack("<B", byte60 if v >= 15 else item)
        body += struct.pack("<ii", 0, 0)              # label offset
        body += "N".encode("utf-16-le").ljust(128, b"\0")
    if v >= 11:
        body += struct.pack("<B", labelpos)
    if v >= 15:
        body += struct.pack("<Q", label_mix)
    body += tail
    return struct.pack("<II", 8 + len(body), type_id) + body


def layer(v, records, name="Layer", groups=b""):
    out = struct.pack("<II", len(records), 1)
    if v >= 3:
        out += name.encode("utf-16-le").ljust(128, b"\0")
    else:
        out += name.encode("cp1252").ljust(64, b"\0")
    if v == 1:
        out += bytes(range(212))                     # skipped by the reader
    out += b"".join(records)
    if v >= 9:
        out += struct.pack("<I", 0) + groups
    return out


def block(v, layers, resolution=None):
    rest = struct.pack("<IiI", len(layers), 0, 0)
    if v >= 5:
        rest += struct.pack("<d", resolution)
    rest += b"".join(layers)
    size = 36 + len(rest)
    digested = struct.pack("<I", size) + rest
    digest = subprocess.run(["md5sum"], input=digested, capture_output=True, check=True).stdout.split()[0]
    return bytes.fromhex(IDS[v]) + bytes.fromhex(digest.decode()) + digested


def point_tail(length=5):
    return struct.pack("<i", length)


def rect_tail(v, sub_kind, arrow1=0, arrow2=0):
    tail = struct.pack("<I", sub_kind)
    if v < 4:
        tail += bytes(8)
    tail += struct.pack("<ii", arrow1, arrow2)
    if 4 <= v <= 14:
        tail += bytes(16)
    if v >= 16:
        tail += struct.pack("<I", 0)
    return tail


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Version 1: an ANSI layer name with "ä", 212 skipped bytes, a point of 60 + 4 bytes.
write("v1-ansi-name.msm", block(1, [layer(1, [base(1, 0, point_tail(7))], name="Maß ä")]))
# Version 2: a layer name of 64 ANSI characters with no NUL (63 are kept); a text
# with its LOGFONTA and a two-line ANSI text; a TWOCIRCLE1 of 56 bytes; then a point
# that must read intact.
logfont_a = struct.pack("<5i8B", 12, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0) + b"Arial".ljust(32, b"\0")
ansi_text = "Größe\r\nµm".encode("cp1252") + b"\0"
text = logfont_a + struct.pack("<IiI", 0x0000FF, 1, len(ansi_text)) + ansi_text
circle2 = struct.pack("<I", 5) + struct.pack("<6i", 100, 100, 130, 100, 0, 0) + struct.pack("<i", 4) \
    + struct.pack("<6i", 200, 200, 220, 200, 0, 0)
write("v2-long-name.msm", block(2, [layer(2, [base(2, 7, text), base(2, 10, circle2), base(2, 0, point_tail(6))],
                                          name="Maß" + "x" * 60 + "Z")]))
# Version 3: a PARALLELANY record without its list (and without label offset).
line2 = struct.pack("<Ii", 6, 0) + struct.pack("<8i", 1, 2, 3, 4, 0, 0, 0, 0) + bytes(32) \
    + struct.pack("<i", 1) + struct.pack("<IiiI", 2, 3, 0, 0xFF00)
write("v3-parallelany.msm", block(3, [layer(3, [base(3, 25, line2)])]))
# Version 4: a 48-byte header; a line with arrows 2 and 9 (clamped to 5).
write("v4-short-header.msm", block(4, [layer(4, [base(4, 3, rect_tail(4, 3, 2, 9))])]))
# Version 7: two scale bars on an image 1280 pixels high: font 20 and pen 10 pixels
# (100 percent each), then font 2 pixels (10 percent, outside 25-400: 100).
def bar(font, pen):
    tail = struct.pack("<iIIdiIi", font, 0xFF, 0xFFFFFF, 0.0, 100, 0x12, 1)
    return base(7, 15, tail, bounds=(50, 60, 50, 60), pen_width=pen)
write("v7-scalebar.msm", block(7, [layer(7, [bar(20, 10), bar(2, 10)])], resolution=0.0))
# Version 10: label item byte 9 (area) on a rectangle and on a point.
write("v10-label-item.msm", block(10, [layer(10, [base(10, 3, rect_tail(10, 0), item=9),
                                                  base(10, 0, point_tail(), item=9)])], resolution=0.0))
# Version 11: a 3-point angle of 222 bytes and a 4-point one without its end-arrow
# byte, each followed by a point that must read intact.
angle3 = struct.pack("<6i", 0, 0, 10, 0, 0, 10)
angle4 = struct.pack("<6i", 0, 0, 10, 0, 0, 10) + struct.pack("<B", 1) + struct.pack("<ii", 10, 10)
write("v11-angles.msm", block(11, [layer(11, [base(11, 1, angle3), base(11, 0, point_tail(3)),
                                              base(11, 1, angle4), base(11, 0, point_tail(4))])], resolution=0.0))
# Version 12: a TWOCIRCLE1 without its flags.
circle = struct.pack("<I", 5) + struct.pack("<6i", 100, 100, 130, 100, 0, 0) + struct.pack("<i", 4) \
    + struct.pack("<6i", 200, 200, 220, 200, 0, 0) + struct.pack("<4i", 1, 2, 3, 4)
write("v12-circle.msm", block(12, [layer(12, [base(12, 10, circle)])], resolution=0.0))
# Version 15: the byte at offset 60 set, and ignored: the 64-bit mask holds the items.
write("v15-byte60.msm", block(15, [layer(15, [base(15, 0, point_tail(), label_mix=0x802, byte60=9)])],
                              resolution=0.0))
