#!/usr/bin/env python3
"""Draws the skinned monitor window's icons into res/icons/monitor/.

Still to draw: icons 286 and 288-298 (289 and 293 are shared: common_icons.py).

Usage: monitor_icons.py [OUTPUT_DIR]   (default: res/icons/monitor of this tree)
"""
import sys

from icon_art import write_icons

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {}


def draw(icon_id, size):
    raise ValueError("no picture for icon %d" % icon_id)


if __name__ == "__main__":
    write_icons(sys.argv, "monitor", NAMES, draw)
