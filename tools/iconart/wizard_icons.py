#!/usr/bin/env python3
"""Draws the profile wizard's icons into res/icons/wizard/.

Still to draw: icons 274-284.

Usage: wizard_icons.py [OUTPUT_DIR]   (default: res/icons/wizard of this tree)
"""
import sys

from icon_art import write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {}


def draw(icon_id, size):
    raise ValueError("no picture for icon %d" % icon_id)


if __name__ == "__main__":
    write_icons(sys.argv, "wizard", NAMES, draw)
