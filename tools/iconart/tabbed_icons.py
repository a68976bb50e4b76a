#!/usr/bin/env python3
"""Draws the tabbed configuration window's icons and bitmaps into res/icons/tabbed/.

Icon 163, the tabbed window's own icon: a white page under a row of three tabs, the front tab green, on
the navy tile of the notification icons. Icon 137, the About page's picture: the wireless card itself,
a blue card with gold contacts along its foot and an antenna sending two waves. Icon 173, the Site Survey
page's mark of the connected row: two hands clasped in a handshake, white sleeves, on a green tile.

Icons 174 and 185, the Profile page's active row: a white profile card with a navy head and two lines
of text, with a round lamp at its lower right, green while the adapter is connected to the profile's
network (174) and grey while it is not (185).

Bitmaps 188 and 189, the Advance page's radio state: a white antenna mast sending waves, 22 x 22, on
green while the radio is on (188) and on red while it is off (189).

Usage: tabbed_icons.py [OUTPUT_DIR]   (default: res/icons/tabbed of this tree)
"""
import sys

from icon_art import NAVY, NAVY_EDGE, Canvas, bmp_bytes, output_dir, tile, write, write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {137: "about", 163: "sheet", 173: "connected", 174: "profile_connected", 185: "profile_not_connected"}


# bitmap id -> (file name: <id>_<name>.bmp, background colour)
BITMAPS = {188: ("radio_on", (0x2E, 0xA0, 0x44)), 189: ("radio_off", (0xD0, 0x30, 0x30))}
WHITE = (0xFF, 0xFF, 0xFF)


GREEN = (0x2E, 0xC4, 0x5A)
PALE = (0xC8, 0xD4, 0xE4)
CARD = (0x2F, 0x6D, 0xB5)
CARD_EDGE = (0x1B, 0x3F, 0x6E)
GOLD = (0xE8, 0xB8, 0x2E)


def sheet_icon(size):
    """Three tabs over a page, on the navy tile (a 16-pixel grid scaled to the size)."""
    c = Canvas(size)
    k = size // 16
    tile(c, NAVY, NAVY_EDGE)
    c.fill(3 * k, 6 * k, 13 * k, 13 * k, WHITE)          # the page
    for i, colour in enumerate((GREEN, PALE, PALE)):   # the tabs, the front one lit
        x = (3 + 3 * i) * k
        c.fill(x, 3 * k, x + 3 * k - max(1, k // 2), 6 * k, colour)
    c.fill(5 * k, 8 * k, 11 * k, 9 * k, PALE)            # two lines of text on the page
    c.fill(5 * k, 10 * k, 9 * k, 11 * k, PALE)
    return c


def about_icon(size):
    """The card with its contacts and an antenna sending two waves (a 16-pixel grid scaled)."""
    c = Canvas(size)
    k = size // 16
    c.fill(1 * k, 7 * k, 15 * k, 15 * k, CARD_EDGE)      # the card and its edge
    c.fill(1 * k + 1, 7 * k + 1, 15 * k - 1, 15 * k - 1, CARD)
    for i in range(5):                                 # contacts along the foot
        x = (3 + 2 * i) * k
        c.fill(x, 13 * k, x + k, 15 * k - 1, GOLD)
    c.fill(11 * k, 2 * k, 12 * k, 7 * k, WHITE)          # the antenna
    cx, cy = 11.5 * k, 2.5 * k
    for radius in (2.5 * k, 4.5 * k):                  # waves to its left
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                d = (dx * dx + dy * dy) ** 0.5
                if abs(d - radius) < 0.5 * k + 0.2 and dx < 0 and abs(dy) < -dx:
                    c.px[y][x] = GREEN
    return c


GREY = (0x8C, 0x8C, 0x8C)
LAMP_EDGE = (0x30, 0x30, 0x30)


def profile_icon(size, lamp):
    """The profile card and its lamp (a 16-pixel grid scaled to the size)."""
    c = Canvas(size)
    k = size // 16
    c.fill(1 * k, 2 * k, 13 * k, 13 * k, NAVY_EDGE)      # the card and its edge
    c.fill(1 * k + 1, 2 * k + 1, 13 * k - 1, 13 * k - 1, WHITE)
    c.fill(1 * k + 1, 2 * k + 1, 13 * k - 1, 5 * k, NAVY)  # its head
    c.fill(3 * k, 7 * k, 11 * k, 8 * k, PALE)            # two lines of text
    c.fill(3 * k, 9 * k, 8 * k, 10 * k, PALE)
    cx, cy, radius = 12 * k, 12 * k, 3.5 * k           # the lamp over the card's corner
    for y in range(size):
        for x in range(size):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= radius:
                c.px[y][x] = lamp if d <= radius - max(1, k // 2) else LAMP_EDGE
    return c


SKIN = (0xF2, 0xC4, 0x94)
SKIN_LINE = (0xB0, 0x7A, 0x4C)
HANDSHAKE_GREEN = (0x2E, 0xA0, 0x44)
HANDSHAKE_EDGE = (0x1C, 0x6B, 0x2C)


def handshake_icon(size):
    """Two sleeves meeting in clasped hands, a thumb over them, on a green tile (a 16-pixel grid scaled)."""
    c = Canvas(size)
    k = size // 16
    tile(c, HANDSHAKE_GREEN, HANDSHAKE_EDGE)
    c.fill(1 * k, 8 * k, 5 * k, 13 * k, WHITE)          # the left sleeve
    c.fill(11 * k, 8 * k, 15 * k, 13 * k, WHITE)        # the right sleeve
    c.fill(4 * k, 7 * k, 12 * k, 12 * k, SKIN)          # the clasped hands
    c.fill(6 * k, 5 * k, 10 * k, 7 * k, SKIN)           # the thumb over them
    for x in (6, 8, 10):                                # the fingers between them
        c.fill(x * k, 9 * k, x * k + max(1, k // 2), 12 * k, SKIN_LINE)
    c.fill(4 * k, 12 * k - max(1, k // 2), 12 * k, 12 * k, SKIN_LINE)
    return c


def draw(icon_id, size):
    if icon_id == 174:
        return profile_icon(size, GREEN)
    if icon_id == 185:
        return profile_icon(size, GREY)
    if icon_id == 173:
        return handshake_icon(size)
    if icon_id == 163:
        return sheet_icon(size)
    if icon_id == 137:
        return about_icon(size)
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
