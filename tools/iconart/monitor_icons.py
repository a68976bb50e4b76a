#!/usr/bin/env python3
"""Draws the skinned monitor window's icons into res/icons/monitor/.

303: the balloon tip's information sign (a blue "i" in a white speech bubble with its tail at the
lower left), which the skin layer's balloon shows beside its text.

286, 288 and 290-298 but 293: the site survey list's network icons (network_art.py); 289 and 293,
which the wizard shows too, are the common script's.

Usage: monitor_icons.py [OUTPUT_DIR]   (default: res/icons/monitor of this tree)
"""
import sys

from icon_art import Canvas, write_icons
from network_art import draw_network

WHITE = (0xFF, 0xFF, 0xFF)
INFO_BLUE = (0x1F, 0x5F, 0xC8)
BUBBLE_EDGE = (0x3A, 0x4A, 0x60)

# icon id -> file name: <id>_<name>.ico, drawn by draw(icon_id, size) (a Canvas of that size).
NAMES = {303: "balloon_info"}
NETWORK_NAMES = {286: "ap_connected", 288: "ap_connected_locked", 290: "ap_crossed", 291: "ap_crossed_locked",
                 292: "ap_locked", 294: "station_crossed", 295: "station_locked", 296: "station_crossed_locked",
                 297: "station_connected", 298: "station_connected_locked"}
NAMES.update(NETWORK_NAMES)


def in_bubble(gx, gy):
    """Whether a point of the 16-unit grid lies in the bubble: a rounded box and its tail."""
    left, top, right, bottom, r = 1.0, 1.0, 15.0, 11.5, 3.0
    if left <= gx <= right and top <= gy <= bottom:
        dx = max(left + r - gx, gx - (right - r), 0.0)
        dy = max(top + r - gy, gy - (bottom - r), 0.0)
        if dx * dx + dy * dy <= r * r:
            return True
    # the tail: from the box's bottom edge down to a point at the lower left
    if bottom - 0.5 <= gy <= 15.0:
        t = (gy - bottom) / (15.0 - bottom)
        return 3.0 <= gx <= 3.0 + 4.5 * (1.0 - max(t, 0.0))
    return False


def info_bubble(canvas):
    s = canvas.size
    k = s / 16.0
    inside = [[in_bubble((x + 0.5) / k, (y + 0.5) / k) for x in range(s)] for y in range(s)]
    for y in range(s):
        for x in range(s):
            if not inside[y][x]:
                continue
            edge = any(not (0 <= x + dx < s and 0 <= y + dy < s and inside[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            canvas.px[y][x] = BUBBLE_EDGE if edge else WHITE
    u = s // 16
    canvas.fill(7 * u, 3 * u, 9 * u, 5 * u, INFO_BLUE)   # the dot
    canvas.fill(7 * u, 6 * u, 9 * u, 10 * u, INFO_BLUE)  # the stem
    canvas.fill(6 * u, 6 * u, 7 * u, 7 * u, INFO_BLUE)   # its serif at the top left
    canvas.fill(6 * u, 9 * u, 10 * u, 10 * u, INFO_BLUE)  # and its foot


def draw(icon_id, size):
    if icon_id in NETWORK_NAMES:
        return draw_network(icon_id, size)
    if icon_id != 303:
        raise ValueError("no picture for icon %d" % icon_id)
    c = Canvas(size)
    info_bubble(c)
    return c


if __name__ == "__main__":
    write_icons(sys.argv, "monitor", NAMES, draw)
