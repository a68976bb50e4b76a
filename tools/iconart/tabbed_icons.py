#!/usr/bin/env python3
"""Draws the tabbed configuration window's icons and bitmaps into res/icons/tabbed/.

Still to draw: icons 137, 163, 173, 174 and 185, and bitmaps 188 and 189 (bmp_bytes).

Usage: tabbed_icons.py [OUTPUT_DIR]   (default: res/icons/tabbed of this tree)
"""
import sys

from icon_art import write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {}


def draw(icon_id, size):
    raise ValueError("no picture for icon %d" % icon_id)


if __name__ == "__main__":
    write_icons(sys.argv, "tabbed", NAMES, draw)
