#!/usr/bin/env python3
"""Draws TAVELIX's notification-area icons into res/icons/engine/.

One style for all of them: a rounded tile with five rising signal bars. The bars that the signal band
lights take that band's colour (red, orange, yellow, light green, green), so the bands differ both in
how many bars are lit and in colour; the others stay dim. Disconnected: no bar lit and a small red
cross in the empty corner. No adapter: a grey tile with a large red cross.

Usage: engine_icons.py [OUTPUT_DIR]   (default: res/icons/engine of this tree)
"""
import sys

from icon_art import DIM_BAR, GREY, GREY_EDGE, NAVY, NAVY_EDGE, Canvas, cross, tile, write_icons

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


def bars(canvas, lit, colour):
    k = canvas.size // 16
    for i in range(5):
        height = 3 + 2 * i
        x = 1 + 3 * i
        canvas.fill(x * k, (14 - height) * k, (x + 2) * k, 14 * k, colour if i < lit else DIM_BAR)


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


if __name__ == "__main__":
    write_icons(sys.argv, "engine", NAMES, draw)
