"""What TAVELIX's icon scripts share: the palette, a pixel canvas, the common shapes, and the writers of
.ico files (16 x 16 and 32 x 32, 32 bits with alpha and an AND mask) and .bmp files (24 bits).

Each subsystem has its own script beside this module (engine_icons.py, monitor_icons.py, ...) that draws
its pictures and writes them under res/icons/<subsystem>/; icons two windows share go under
res/icons/common/ (common_icons.py). A script is run by hand after its pictures change, and the files it
writes are committed.
"""
import os
import struct

NAVY = (0x1E, 0x3A, 0x5F)
NAVY_EDGE = (0x5B, 0x7D, 0xA8)
GREY = (0x70, 0x70, 0x70)
GREY_EDGE = (0xA8, 0xA8, 0xA8)
DIM_BAR = (0x4A, 0x5A, 0x6E)
RED = (0xE0, 0x20, 0x20)

ICON_SIZES = (16, 32)


class Canvas:
    def __init__(self, width, height=None):
        self.width = width
        self.height = width if height is None else height
        self.size = width  # icons are square
        self.px = [[None] * self.width for _ in range(self.height)]  # None: transparent, else (r, g, b)

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.px[y][x] = colour


def tile(canvas, body, edge):
    """A rounded square over the whole canvas, with a one-pixel edge."""
    s = canvas.size
    r = s // 8  # corner radius
    for y in range(s):
        for x in range(s):
            dx = max(r - x, x - (s - 1 - r), 0)
            dy = max(r - y, y - (s - 1 - r), 0)
            if dx * dx + dy * dy > r * r:
                continue
            border = x == 0 or y == 0 or x == s - 1 or y == s - 1 or dx * dx + dy * dy > (r - 1) * (r - 1)
            canvas.px[y][x] = edge if border else body


def cross(canvas, x0, y0, length, width, colour=RED):
    """A diagonal cross, in units of a 16-pixel grid scaled to the canvas."""
    k = canvas.size // 16
    for step in range(length * k):
        for w in range(width * k):
            for (x, y) in ((x0 * k + step + w, y0 * k + step), (x0 * k + length * k - 1 - step + w, y0 * k + step)):
                if 0 <= x < canvas.size and 0 <= y < canvas.size:
                    canvas.px[y][x] = colour


def _icon_image(canvas):
    s = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    row_mask_bytes = ((s + 31) // 32) * 4
    for y in reversed(range(s)):  # bottom-up
        bits = bytearray(row_mask_bytes)
        for x in range(s):
            p = canvas.px[y][x]
            if p is None:
                pixels += bytes((0, 0, 0, 0))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                pixels += bytes((p[2], p[1], p[0], 0xFF))
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(draw):
    """An .ico file of one image per size in ICON_SIZES; draw(size) returns that size's Canvas."""
    images = [_icon_image(draw(s)) for s in ICON_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(ICON_SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def bmp_bytes(canvas, background=(0xFF, 0xFF, 0xFF)):
    """A 24-bit .bmp file of the canvas; transparent pixels take the background colour."""
    row_bytes = (canvas.width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(canvas.height)):  # bottom-up
        row = bytearray()
        for x in range(canvas.width):
            p = canvas.px[y][x] or background
            row += bytes((p[2], p[1], p[0]))
        pixels += row + bytes(row_bytes - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def output_dir(argv, subsystem):
    """The folder a script writes to: its first argument, else res/icons/<subsystem> of this tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "res", "icons", subsystem)
    os.makedirs(out_dir, exist_ok=True)
    return out_dir


def write(out_dir, file_name, data):
    with open(os.path.join(out_dir, file_name), "wb") as f:
        f.write(data)


def write_icons(argv, subsystem, names, draw):
    """Writes <id>_<name>.ico for each id -> name of `names`; draw(id, size) returns that image's Canvas."""
    out_dir = output_dir(argv, subsystem)
    for icon_id, name in names.items():
        write(out_dir, "%d_%s.ico" % (icon_id, name), ico_bytes(lambda size: draw(icon_id, size)))
