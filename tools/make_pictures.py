#!/usr/bin/env python3
"""Writes the pictures of the sample's resource modules as 4-bit bitmaps (16-colour BMP files):
a portrait page (page_portrait.bmp, 50 x 69) and a landscape page (page_landscape.bmp,
68 x 50), the previews of the page layouts; the paper orientation marks of the tray
labels, a sheet fed short edge first (feed_short.bmp) and long edge first (feed_long.bmp),
16 x 16; the pictures of the two orientation values, a portrait and a landscape sheet with
a letter standing as the print will (orient_portrait.bmp, 30 x 40, and orient_landscape.bmp,
40 x 30); the padlock of the setting locks (lock.bmp, 20 x 20); and the pictures of the
finishing values, a small sheet (20 x 20, low enough for a list row) with its staples
(staple_top_left.bmp, staple_top_right.bmp, staple_two_left.bmp), its punch holes
(punch_2.bmp, punch_3.bmp) or its bound edge (binding_long.bmp, binding_short.bmp). The bottom-left pixel of
each picture is its background colour, which the driver draws transparent.
Usage: make_pictures.py OUTPUT_DIR"""
import struct
import sys

# The 16 colours of the bitmaps (the standard VGA palette): index -> (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BACKGROUND, BLACK, GREY, WHITE, BLUE, YELLOW = 13, 0, 8, 15, 12, 11  # magenta is the transparent colour


def bmp(rows):
    """A 4-bit BI_RGB bitmap file of `rows` (top row first, lists of palette indexes)."""
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def page(width, height):
    """A sheet of paper with a folded corner and lines of text, on the background colour."""
    rows = [[BACKGROUND] * width for _ in range(height)]
    left, top, right, bottom = 2, 2, width - 3, height - 3
    fold = min(width, height) // 5
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:  # the folded-away corner
                continue
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            rows[y][x] = BLACK if edge else WHITE
    for y in range(top + fold + 3, bottom - 3, 4):  # lines of text
        for x in range(left + 4, right - 4):
            rows[y][x] = GREY
    return rows


def feed(long_edge_first):
    """A sheet with an arrow showing which edge enters the printer first (upwards)."""
    rows = [[BACKGROUND] * 16 for _ in range(16)]
    left, top, right, bottom = (1, 4, 14, 13) if long_edge_first else (3, 1, 12, 14)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            rows[y][x] = BLACK if x in (left, right) or y in (top, bottom) else WHITE
    middle = (left + right) // 2
    for y in range(top + 2, bottom - 1):
        rows[y][middle] = BLUE
    for d in (1, 2):
        rows[top + 2 + d][middle - d] = BLUE
        rows[top + 2 + d][middle + d] = BLUE
    return rows


# The letter shown on the orientation pictures, 7 x 9 (an upright "A").
LETTER = [
    "...#...",
    "..#.#..",
    "..#.#..",
    ".#...#.",
    ".#...#.",
    ".#####.",
    "#.....#",
    "#.....#",
    "#.....#",
]


def orientation(landscape):
    """A sheet, upright or lying, with a letter that stands as the print will."""
    width, height = (40, 30) if landscape else (30, 40)
    rows = [[BACKGROUND] * width for _ in range(height)]
    left, top, right, bottom = 2, 2, width - 3, height - 3
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            rows[y][x] = BLACK if x in (left, right) or y in (top, bottom) else WHITE
    # On a lying sheet the letter lies too, turned a quarter to the left.
    glyph = ["".join(line[len(line) - 1 - r] for line in LETTER) for r in range(len(LETTER[0]))] if landscape \
        else LETTER
    scale = 2
    glyph_w, glyph_h = len(glyph[0]) * scale, len(glyph) * scale
    ox, oy = (width - glyph_w) // 2, (height - glyph_h) // 2
    for gy, line in enumerate(glyph):
        for gx, mark in enumerate(line):
            if mark != "#":
                continue
            for dy in range(scale):
                for dx in range(scale):
                    rows[oy + gy * scale + dy][ox + gx * scale + dx] = BLUE
    return rows


def lock():
    """A closed padlock: a shackle over a body with a keyhole."""
    rows = [[BACKGROUND] * 20 for _ in range(20)]
    for y in range(2, 10):  # the shackle, two posts and an arch
        for x in (5, 6, 13, 14):
            rows[y][x] = GREY
    for x in range(7, 13):
        rows[1][x] = GREY
        rows[2][x] = GREY
    for y in range(9, 19):  # the body
        for x in range(3, 17):
            edge = x in (3, 16) or y in (9, 18)
            rows[y][x] = BLACK if edge else YELLOW
    for y in range(12, 16):  # the keyhole
        rows[y][9] = BLACK
        rows[y][10] = BLACK
    return rows


def small_sheet():
    """A portrait sheet of 12 x 16 in a 20 x 20 picture, small enough for a list row."""
    rows = [[BACKGROUND] * 20 for _ in range(20)]
    for y in range(2, 18):
        for x in range(4, 16):
            rows[y][x] = BLACK if x in (4, 15) or y in (2, 17) else WHITE
    return rows


def staple(where):
    """A sheet with its staples: at the top left, at the top right or two on the left."""
    rows = small_sheet()
    if where == "two-left":
        for y0 in (5, 12):
            for y in range(y0, y0 + 3):
                rows[y][6] = BLUE
    else:
        for d in range(4):
            x = 6 + d if where == "top-left" else 13 - d
            rows[7 - d][x] = BLUE
    return rows


def punch(holes):
    """A sheet with its punch holes along the left edge."""
    rows = small_sheet()
    ys = (7, 12) if holes == 2 else (5, 9, 13)
    for y0 in ys:
        for y in range(y0, y0 + 2):
            for x in (6, 7):
                rows[y][x] = BLACK
    return rows


def binding(long_edge):
    """A sheet bound along its long (left) or short (top) edge."""
    rows = small_sheet()
    if long_edge:
        for y in range(3, 17):
            rows[y][5] = BLUE
            rows[y][6] = BLUE
    else:
        for x in range(5, 15):
            rows[3][x] = BLUE
            rows[4][x] = BLUE
    return rows


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    for name, rows in (("page_portrait.bmp", page(50, 69)), ("page_landscape.bmp", page(68, 50)),
                       ("feed_short.bmp", feed(False)), ("feed_long.bmp", feed(True)),
                       ("orient_portrait.bmp", orientation(False)), ("orient_landscape.bmp", orientation(True)),
                       ("lock.bmp", lock()), ("staple_top_left.bmp", staple("top-left")),
                       ("staple_top_right.bmp", staple("top-right")), ("staple_two_left.bmp", staple("two-left")),
                       ("punch_2.bmp", punch(2)), ("punch_3.bmp", punch(3)), ("binding_long.bmp", binding(True)),
                       ("binding_short.bmp", binding(False))):
        with open(f"{out}/{name}", "wb") as f:
            f.write(bmp(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
