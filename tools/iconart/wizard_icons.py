#!/usr/bin/env python3
"""Draws the profile wizard's icons into res/icons/wizard/.

274: the bullet of the transfer-rate and channel lists (a small blue disc with a light centre).
278, 279: the IP setting list's "Disable" and "Enable": a grey or green network plug, the disabled
one crossed out in red.
280, 281: the DHCP list's "Disable" and "Enable": a grey or green server with an "arrow to the PC"
band; disabled crossed out in red.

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
NAMES = {274: "list_bullet", 278: "ip_setting_off", 279: "ip_setting_on", 280: "dhcp_off", 281: "dhcp_on"}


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


def draw(icon_id, size):
    c = Canvas(size)
    if icon_id == 274:
        disc(c, 8, 8, 5, BLUE)
        disc(c, 7, 7, 2, LIGHT_BLUE)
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
