#!/usr/bin/env python3
"""Draws the application icon and writes the window icon and the packaging icons.

A near-black rounded square holding a 2 x 2 grid of rounded buttons: the top-left one filled
white, the other three light outlines. Outside the square is transparent.
Run from anywhere: python3 icons/generate_icons.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # supersampling per axis

BACKGROUND = (0x14, 0x14, 0x16)
LIGHT = (0xE8, 0xE8, 0xEC)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(u, v):
    """Colour and alpha at (u, v) in the unit square, or None outside the icon."""
    if not inside_rounded(u, v, 0.0, 0.0, 1.0, 1.0, 0.22):
        return None
    gap, margin = 0.07, 0.16
    cell = (1.0 - 2 * margin - gap) / 2
    line = 0.035
    for row in range(2):
        for col in range(2):
            left = margin + col * (cell + gap)
            top = margin + row * (cell + gap)
            right, bottom = left + cell, top + cell
            if not inside_rounded(u, v, left, top, right, bottom, 0.06):
                continue
            if row == 0 and col == 0:
                return WHITE
            inner = inside_rounded(u, v, left + line, top + line, right - line, bottom - line,
                                   0.06 - line)
            return BACKGROUND if inner else LIGHT
    return BACKGROUND


def render(side):
    pixels = bytearray()
    n = SAMPLES * SAMPLES
    for y in range(side):
        for x in range(side):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((x + (sx + 0.5) / SAMPLES) / side,
                                  (y + (sy + 0.5) / SAMPLES) / side)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                pixels += bytes((r // a, g // a, b // a, round(255 * a / n)))
            else:
                pixels += bytes(4)
    return bytes(pixels)


def png(side, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = side * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(side))
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """PNG-compressed entries, as every current reader takes them."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for side, data in images:
        out += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns(images):
    kinds = {32: b"ic11", 128: b"ic07", 256: b"ic08"}
    body = b"".join(kinds[side] + struct.pack(">I", 8 + len(data)) + data for side, data in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    rendered = {side: render(side) for side in (32, 128, 256)}
    pngs = {side: png(side, rgba) for side, rgba in rendered.items()}
    write("32x32.rgba", rendered[32])  # the window icon, stored uncompressed in the program
    write("32x32.png", pngs[32])
    write("128x128.png", pngs[128])
    write("128x128@2x.png", pngs[256])
    write("icon.icns", icns(sorted(pngs.items())))
    write("icon.ico", ico(sorted(pngs.items())))


if __name__ == "__main__":
    main()
