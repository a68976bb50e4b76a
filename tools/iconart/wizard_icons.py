#!/usr/bin/env python3
"""Draws the profile wizard's icons into res/icons/wizard/.

274: the bullet of the transfer-rate and channel lists (a small blue disc with a light centre).
278, 279: the IP setting list's "Disable" and "Enable": a grey or green network plug, the disabled
one crossed out in red.
280, 281: the DHCP list's "Disable" and "Enable": a grey or green server with an "arrow to the PC"
band; disabled crossed out in red.
275, 276, 277: the key forms' encryption list: "Disable" an open grey padlock crossed out in red,
"64 bits WEP" a closed gold padlock with one bar on its body, "128 bits WEP" the same with two bars.
282, 283, 284: the key forms' input methods: "Alphanumeric" an "A" beside a small "a", "Hexnumeric" a
"0" beside an "F", "Passphrase" a gold key.

Usage: wizard_icons.py [OUTPUT_DIR]   (default: res/icons/wizard of this tree)
"""
import sys

from icon_art import GREY, GREY_EDGE, Canvas, cross, write_icons

BLUE = (0x1F, 0x5F, 0xC8)
LIGHT_BLUE = (0xA8, 0xC8, 0xF0)
GREEN = (0x2E, 0xA0, 0x4A)
GREEN_EDGE = (0x8B, 0xD1, 0x3A)
DARK = (0x30, 0x30, 0x30)

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {274: "list_bullet", 275: "encryption_off", 276: "encryption_64", 277: "encryption_128",
         278: "ip_setting_off", 279: "ip_setting_on", 280: "dhcp_off", 281: "dhcp_on", 282: "input_alphanumeric",
         283: "input_hexnumeric", 284: "input_passphrase"}

GOLD = (0xE0, 0xB0, 0x20)
GOLD_EDGE = (0x90, 0x68, 0x08)


def disc(canvas, cx, cy, r, colour):
    """A filled disc, in units of a 16-pixel grid scaled to the canvas."""
    k = canvas.size / 16.0
    for y in range(canvas.size):
        for x in range(canvas.size):
            gx, gy = (x + 0.5) / k - cx, (y + 0.5) / k - cy
            if gx * gx + gy * gy <= r * r:
                canvas.px[y][x] = colour


def box(canvas, x0, y0, x1, y1, colour):
    k = canvas.size // 16
    canvas.fill(x0 * k, y0 * k, x1 * k, y1 * k, colour)


def plug(canvas, body, edge):
    box(canvas, 3, 5, 13, 12, edge)
    box(canvas, 4, 6, 12, 11, body)
    box(canvas, 5, 2, 7, 5, DARK)    # the two pins
    box(canvas, 9, 2, 11, 5, DARK)
    box(canvas, 7, 12, 9, 15, DARK)  # the cable


def server(canvas, body, edge):
    box(canvas, 2, 1, 9, 15, edge)
    box(canvas, 3, 2, 8, 14, body)
    for y in (4, 7, 10):
        box(canvas, 4, y, 7, y + 1, DARK)  # drive slots
    box(canvas, 9, 7, 14, 9, DARK)      # the band to the PC
    box(canvas, 12, 5, 13, 11, DARK)    # and its arrow head


def padlock(canvas, body, edge, closed):
    """A padlock: the shackle above (its right leg lifted when open), the body below."""
    box(canvas, 4, 2, 12, 3, DARK)                 # the shackle's top
    box(canvas, 4, 2, 5, 8, DARK)                  # its left leg
    box(canvas, 11, 2, 12, 8 if closed else 5, DARK)
    box(canvas, 2, 7, 14, 15, edge)
    box(canvas, 3, 8, 13, 14, body)


def glyph(canvas, rows, x0, y0, colour):
    """A letter from rows of '#' and '.', one grid cell a character."""
    for dy, row in enumerate(rows):
        for dx, cell in enumerate(row):
            if cell == "#":
                box(canvas, x0 + dx, y0 + dy, x0 + dx + 1, y0 + dy + 1, colour)


LETTER_A = [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"]
SMALL_A = [".##", "..#", "###", "#.#", "###"]
DIGIT_0 = [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."]
LETTER_F = ["####", "#...", "#...", "###.", "#...", "#...", "#..."]


def key(canvas):
    disc(canvas, 5, 8, 4, GOLD_EDGE)
    disc(canvas, 5, 8, 3, GOLD)
    disc(canvas, 5, 8, 1, (0xFF, 0xFF, 0xFF))
    box(canvas, 8, 7, 15, 9, GOLD_EDGE)  # the shaft
    box(canvas, 12, 9, 13, 12, GOLD_EDGE)  # the bits
    box(canvas, 14, 9, 15, 11, GOLD_EDGE)


def draw(icon_id, size):
    c = Canvas(size)
    if icon_id == 274:
        disc(c, 8, 8, 5, BLUE)
        disc(c, 7, 7, 2, LIGHT_BLUE)
    elif icon_id == 275:
        padlock(c, GREY, GREY_EDGE, False)
        cross(c, 2, 2, 12, 2)
    elif icon_id in (276, 277):
        padlock(c, GOLD, GOLD_EDGE, True)
        for x in ((7,) if icon_id == 276 else (5, 9)):
            box(c, x, 9, x + 2, 13, DARK)
    elif icon_id == 282:
        glyph(c, LETTER_A, 1, 4, BLUE)
        glyph(c, SMALL_A, 9, 6, BLUE)
    elif icon_id == 283:
        glyph(c, DIGIT_0, 2, 4, BLUE)
        glyph(c, LETTER_F, 9, 4, BLUE)
    elif icon_id == 284:
        key(c)
    elif icon_id in (278, 279):
        plug(c, *((GREEN, GREEN_EDGE) if icon_id == 279 else (GREY, GREY_EDGE)))
        if icon_id == 278:
            cross(c, 2, 2, 12, 2)
    elif icon_id in (280, 281):
        server(c, *((GREEN, GREEN_EDGE) if icon_id == 281 else (GREY, GREY_EDGE)))
        if icon_id == 280:
            cross(c, 2, 2, 12, 2)
    else:
        raise ValueError("no picture for icon %d" % icon_id)
    return c


if __name__ == "__main__":
    write_icons(sys.argv, "wizard", NAMES, draw)
