#!/usr/bin/env python3
"""Draws regionpick's icon (a globe with a channel bar and a pin) into regionpick.ico.

The picture is our own; run this script to rebuild the file after changing it. The icon holds a 32x32
and a 16x16 image, each 32-bit with alpha and its AND mask."""
import math
import struct
import sys


def pixel(x, y, size):
    """RGBA of one pixel, sampled at its centre on a unit square."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    cx, cy, r = 0.46, 0.50, 0.40
    dx, dy = u - cx, v - cy
    d = math.hypot(dx, dy)
    # Map pin at the top right: a red drop with a white centre.
    px, py, pr = 0.76, 0.26, 0.15
    pd = math.hypot(u - px, v - py)
    if pd < pr * 0.45:
        return (255, 255, 255, 255)
    if pd < pr or (v > py and v < py + 0.26 and abs(u - px) < (py + 0.26 - v) * 0.55):
        return (200, 30, 40, 255)
    if d <= r:
        if d > r - 0.05:
            return (20, 60, 120, 255)  # rim
        # Meridians and parallels over the ocean.
        lat = abs(dy) < 0.02 or abs(abs(dy) - 0.2) < 0.02
        lon = abs(dx) < 0.02 or abs(math.hypot(dx * 2.2, dy) - r) < 0.03
        if lat or lon:
            return (210, 235, 250, 255)
        # Two land masses.
        if (dx + 0.12) ** 2 / 0.02 + (dy + 0.08) ** 2 / 0.03 < 1 or (dx - 0.14) ** 2 / 0.015 + (dy - 0.14) ** 2 / 0.01 < 1:
            return (60, 150, 70, 255)
        return (40, 110, 200, 255)
    # Channel bars below the globe on the left: three rising steps.
    for i, height in enumerate((0.10, 0.16, 0.22)):
        left = 0.04 + i * 0.09
        if left <= u < left + 0.06 and 0.96 - height <= v < 0.96:
            return (240, 170, 20, 255)
    return (0, 0, 0, 0)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            row += struct.pack("BBBB", b, g, r, a)
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for y in reversed(range(size)):
        bits = 0
        data = bytearray(mask_row)
        for x in range(size):
            if pixel(x, y, size)[3] == 0:
                data[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(data)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main(out):
    sizes = (32, 16)
    images = [image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "regionpick.ico")
