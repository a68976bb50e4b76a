#!/usr/bin/env python3
"""Draws the icons several of TAVELIX's windows show into res/icons/common/.

Still to draw: icons 289 and 293.

Usage: common_icons.py [OUTPUT_DIR]   (default: res/icons/common of this tree)
"""
import sys

from icon_art import write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {}


def draw(icon_id, size):
    raise ValueError("no picture for icon %d" % icon_id)


if __name__ == "__main__":
    write_icons(sys.argv, "common", NAMES, draw)
