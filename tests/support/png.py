"""Reads the pixels of the PNG pictures the tests take: 8-bit RGB or RGBA, not interlaced,
which is what WebKitWebDriver's screenshots are."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type: RGB, RGBA


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def rows(png):
    """Answers (width, height, channels, rows), each row the bytes of its pixels."""
    if not png.startswith(SIGNATURE):
        raise ValueError("not a PNG picture")
    at, data, header = len(SIGNATURE), b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    channels = CHANNELS[colour]
    stride = width * channels
    raw = zlib.decompress(data)
    previous = bytearray(stride)
    out = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                corner = previous[x - channels] if x >= channels else 0
                line[x] = (line[x] + _paeth(left, up, corner)) & 0xFF
        out.append(bytes(line))
        previous = line
    return width, height, channels, out


def colour_count(png, limit=2):
    """How many different pixel colours the picture holds, counting up to `limit`."""
    _, _, channels, lines = rows(png)
    seen = set()
    for line in lines:
        for x in range(0, len(line), channels):
            seen.add(line[x:x + channels])
            if len(seen) >= limit:
                return len(seen)
    return len(seen)
