#!/usr/bin/env python3
"""Draws TAVELIX's notification-area icons into res/icons/ as .ico files (16 x 16 and 32 x 32, 32 bits
with alpha and an AND mask).

One style for all of them: a rounded tile with five rising signal bars. The bars that the signal band
lights take that band's colour (red, orange, yellow, light green, green), so the bands differ both in
how many bars are lit and in colour; the others stay dim. Disconnected: no bar lit and a small red
cross in the empty corner. No adapter: a grey tile with a large red cross.

Usage: make_icons.py [OUTPUT_DIR]   (default: res/icons beside this tool's repository root)
"""
import os
import struct
import sys

NAVY = (0x1E, 0x3A, 0x5F)
NAVY_EDGE = (0x5B, 0x7D, 0xA8)
GREY = (0x70, 0x70, 0x70)
GREY_EDGE = (0xA8, 0xA8, 0xA8)
DIM_BAR = (0x4A, 0x5A, 0x6E)
RED = (0xE0, 0x20, 0x20)

# icon id -> (bars lit, colour of the lit bars)
BANDS = {
    264: (1, (0xE8, 0x45, 0x2C)),
    265: (2, (0xF5, 0x9B, 0x1A)),
    266: (3, (0xF2, 0xD0, 0x24)),
    267: (4, (0x8B, 0xD1, 0x3A)),
    268: (5, (0x2E, 0xC4, 0x5A)),
}
NAMES = {179: "no_adapter", 263: "signal_none", 264: "signal_weak", 265: "signal_low",
         266: "signal_medium", 267: "signal_good", 268: "signal_very_good"}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]  # None: transparent, else (r, g, b)

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.size, y1)):
            for x in range(max(0, x0), min(self.size, x1)):
                self.px[y][x] = colour


def tile(canvas, body, edge):
    s = canvas.size
    r = s // 8  # corner radius
    for y in range(s):
        for x in range(s):
            dx = max(r - x, x - (s - 1 - r), 0)
            dy = max(r - y, y - (s - 1 - r), 0)
            if dx * dx + dy * dy > r * r:
                continue
            border = x == 0 or y == 0 or x == s - 1 or y == s - 1 or dx * dx + dy * dy > (r - 1) * (r - 1)
            canvas.px[y][x] = edge if border else body


def bars(canvas, lit, colour):
    k = canvas.size // 16
    for i in range(5):
        height = 3 + 2 * i
        x = 1 + 3 * i
        canvas.fill(x * k, (14 - height) * k, (x + 2) * k, 14 * k, colour if i < lit else DIM_BAR)


def cross(canvas, x0, y0, length, width):
    k = canvas.size // 16
    for step in range(length * k):
        for w in range(width * k):
            for (x, y) in ((x0 * k + step + w, y0 * k + step), (x0 * k + length * k - 1 - step + w, y0 * k + step)):
                if 0 <= x < canvas.size and 0 <= y < canvas.size:
                    canvas.px[y][x] = RED


def draw(icon_id, size):
    c = Canvas(size)
    if icon_id == 179:
        tile(c, GREY, GREY_EDGE)
        bars(c, 0, None)
        cross(c, 3, 3, 10, 2)
    else:
        tile(c, NAVY, NAVY_EDGE)
        lit, colour = BANDS.get(icon_id, (0, None))
        bars(c, lit, colour)
        if icon_id == 263:
            cross(c, 2, 2, 5, 1)
    return c


def image_bytes(canvas):
    s = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    row_mask_bytes = ((s + 31) // 32) * 4
    for y in reversed(range(s)):  # bottom-up
        bits = bytearray(row_mask_bytes)
        for x in range(s):
            p = canvas.px[y][x]
            if p is None:
                pixels += bytes((0, 0, 0, 0))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                pixels += bytes((p[2], p[1], p[0], 0xFF))
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(icon_id):
    images = [image_bytes(draw(icon_id, s)) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "res", "icons")
    os.makedirs(out_dir, exist_ok=True)
    for icon_id, name in NAMES.items():
        with open(os.path.join(out_dir, "%d_%s.ico" % (icon_id, name)), "wb") as f:
            f.write(ico(icon_id))


if __name__ == "__main__":
    main()
