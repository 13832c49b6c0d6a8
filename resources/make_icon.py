#!/usr/bin/env python3
"""Writes MAINICON.ico: one 32x32 image, 4 bits per pixel, with its AND mask.

The picture is a small database cylinder on a transparent background. The
build uses the committed .ico; run this only to change the picture:

    python3 make_icon.py [output.ico]
"""

import os
import struct
import sys

SIZE = 32

# The standard 16-colour Windows palette, as (red, green, blue), in index order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

DARK_BLUE, DARK_CYAN, SILVER, CYAN, WHITE = 4, 6, 7, 14, 15

# Cylinder geometry, in pixel centres (x to the right, y downwards).
CX = 15.5
RX = 12.5          # half width
RY = 4.5           # half height of the end ellipses
TOP = 7.0          # centre of the top ellipse
BOTTOM = 24.0      # centre of the bottom ellipse
BANDS = (13.0, 18.5)


def in_ellipse(x, y, cy):
    return ((x - CX) / RX) ** 2 + ((y - cy) / RY) ** 2 <= 1.0


def in_cylinder(x, y):
    if abs(x - CX) > RX:
        return False
    return TOP <= y <= BOTTOM or in_ellipse(x, y, TOP) or in_ellipse(x, y, BOTTOM)


def on_front_arc(x, y, cy):
    # The visible (lower) half of an ellipse's rim, one pixel thick.
    return y >= cy and in_ellipse(x, y, cy) and not in_ellipse(x, y + 1, cy)


def colour_at(x, y):
    """Palette index of a pixel, or None where the background shows through."""
    if not in_cylinder(x, y):
        return None
    neighbours = ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))
    if any(not in_cylinder(nx, ny) for nx, ny in neighbours):
        return DARK_BLUE
    if on_front_arc(x, y, TOP) or any(on_front_arc(x, y, b) for b in BANDS):
        return DARK_BLUE
    if in_ellipse(x, y, TOP):
        return WHITE if (x - CX) < -4 and y < TOP else CYAN
    # A light stripe down the left of the body reads as a rounded surface.
    if CX - RX + 2 <= x <= CX - RX + 3:
        return SILVER
    return DARK_CYAN


def picture():
    return [[colour_at(x, y) for x in range(SIZE)] for y in range(SIZE)]


def image_bytes(pixels):
    header = struct.pack(
        "<IiiHHIIiiII",
        40,              # header size
        SIZE,            # width
        SIZE * 2,        # height: the colour rows and the mask rows
        1,               # planes
        4,               # bits per pixel
        0,               # no compression
        SIZE * SIZE // 2 + SIZE * SIZE // 8,
        0, 0,            # no resolution given
        0, 0,            # every colour of the 4-bit palette
    )
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)

    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom row first
        for x in range(0, SIZE, 2):
            hi = row[x] or 0
            lo = row[x + 1] or 0
            xor.append(hi << 4 | lo)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (1 if row[x] is None else 0)
        mask += bits.to_bytes(SIZE // 8, "big")

    image = header + palette + bytes(xor) + bytes(mask)
    assert len(image) == 744, len(image)
    return image


def ico_bytes(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "MAINICON.ico")
    data = ico_bytes(image_bytes(picture()))
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
