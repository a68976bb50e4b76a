"""The site survey and profile lists' network icons, shared by the monitor's and the common script.

Twelve pictures in one style on the engine icons' palette: a station (a laptop) or an access point (a
box with two antennas), each open or with a gold padlock at the lower right, connected (a green dot at
the upper left) or crossed out in red.
"""
from icon_art import NAVY, NAVY_EDGE, Canvas, cross

SCREEN = (0x9C, 0xC8, 0xF0)
LED = (0x7C, 0xE0, 0x6A)
GOLD = (0xE8, 0xB8, 0x2A)
GOLD_EDGE = (0x8A, 0x62, 0x10)
GREEN = (0x2E, 0xC4, 0x5A)
GREEN_EDGE = (0x13, 0x6B, 0x2C)

# icon id -> (kind, locked, state); state "" open, "connected" or "crossed"
NETWORK_ICONS = {
    286: ("ap", False, "connected"),
    288: ("ap", True, "connected"),
    289: ("ap", False, ""),
    290: ("ap", False, "crossed"),
    291: ("ap", True, "crossed"),
    292: ("ap", True, ""),
    293: ("station", False, ""),
    294: ("station", False, "crossed"),
    295: ("station", True, ""),
    296: ("station", True, "crossed"),
    297: ("station", False, "connected"),
    298: ("station", True, "connected"),
}


def _box(c, x0, y0, x1, y1, body, edge):
    """A filled box in 16-grid units with a one-unit edge."""
    k = c.size // 16
    c.fill(x0 * k, y0 * k, x1 * k, y1 * k, edge)
    c.fill(x0 * k + k, y0 * k + k, x1 * k - k, y1 * k - k, body)


def _station(c):
    _box(c, 2, 2, 14, 10, SCREEN, NAVY)      # the screen in its frame
    _box(c, 1, 10, 15, 13, NAVY_EDGE, NAVY)  # the keyboard


def _access_point(c):
    k = c.size // 16
    c.fill(3 * k, 1 * k, 4 * k, 8 * k, NAVY)    # antennas
    c.fill(12 * k, 1 * k, 13 * k, 8 * k, NAVY)
    _box(c, 1, 8, 15, 14, NAVY_EDGE, NAVY)      # the box
    for x in (3, 5, 7):                          # its lights
        c.fill(x * k, 10 * k, (x + 1) * k, 12 * k, LED)


def _padlock(c):
    k = c.size // 16
    c.fill(10 * k, 8 * k, 15 * k, 9 * k, GOLD_EDGE)  # shackle
    c.fill(10 * k, 8 * k, 11 * k, 11 * k, GOLD_EDGE)
    c.fill(14 * k, 8 * k, 15 * k, 11 * k, GOLD_EDGE)
    _box(c, 9, 11, 16, 16, GOLD, GOLD_EDGE)


def _connected(c):
    s = c.size
    r = s * 3.0 / 16
    cx = cy = r + 0.5
    for y in range(s):
        for x in range(s):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if d <= r:
                c.px[y][x] = GREEN if d <= r - s / 16.0 else GREEN_EDGE


def draw_network(icon_id, size):
    kind, locked, state = NETWORK_ICONS[icon_id]
    c = Canvas(size)
    if kind == "station":
        _station(c)
    else:
        _access_point(c)
    if locked:
        _padlock(c)
    if state == "connected":
        _connected(c)
    elif state == "crossed":
        cross(c, 1, 1, 14, 2)
    return c
