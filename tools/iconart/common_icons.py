#!/usr/bin/env python3
"""Draws the icons several of TAVELIX's windows show into res/icons/common/.

289 and 293: the open access point and the open station of the network icons (network_art.py), which
the site survey, the profile list and the wizard show.

Usage: common_icons.py [OUTPUT_DIR]   (default: res/icons/common of this tree)
"""
import sys

from icon_art import write_icons
from network_art import draw_network

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {289: "ap", 293: "station"}


def draw(icon_id, size):
    return draw_network(icon_id, size)


if __name__ == "__main__":
    write_icons(sys.argv, "common", NAMES, draw)
