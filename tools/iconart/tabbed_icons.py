#!/usr/bin/env python3
"""Draws the tabbed configuration window's icons and bitmaps into res/icons/tabbed/.

Still to draw: icons 137, 163, 173, 174 and 185.

Bitmaps 188 and 189, the Advance page's radio state: a white antenna mast sending waves, 22 x 22, on
green while the radio is on (188) and on red while it is off (189).

Usage: tabbed_icons.py [OUTPUT_DIR]   (default: res/icons/tabbed of this tree)
"""
import sys

from icon_art import Canvas, bmp_bytes, output_dir, write, write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {}


# bitmap id -> (file name: <id>_<name>.bmp, background colour)
BITMAPS = {188: ("radio_on", (0x2E, 0xA0, 0x44)), 189: ("radio_off", (0xD0, 0x30, 0x30))}
WHITE = (0xFF, 0xFF, 0xFF)


def draw(icon_id, size):
    raise ValueError("no picture for icon %d" % icon_id)


def antenna(background):
    """The 22 x 22 radio picture: mast, its foot, the head and two waves on each side of the head."""
    c = Canvas(22, 22)
    c.fill(0, 0, 22, 22, background)
    c.fill(10, 8, 12, 18, WHITE)   # mast
    c.fill(7, 18, 15, 20, WHITE)   # foot
    c.fill(9, 5, 13, 8, WHITE)     # head
    for radius in (4, 7):          # waves: arcs around the head's centre (10.5, 6.5), left and right
        for y in range(22):
            for x in range(22):
                dx, dy = x - 10.5, y - 6.5
                d = (dx * dx + dy * dy) ** 0.5
                if abs(d - radius) < 0.6 and abs(dy) < abs(dx) * 0.9:
                    c.px[y][x] = WHITE
    return c


def write_bitmaps(argv):
    out_dir = output_dir(argv, "tabbed")
    for bitmap_id, (name, background) in BITMAPS.items():
        write(out_dir, "%d_%s.bmp" % (bitmap_id, name), bmp_bytes(antenna(background)))


if __name__ == "__main__":
    write_icons(sys.argv, "tabbed", NAMES, draw)
    write_bitmaps(sys.argv)
