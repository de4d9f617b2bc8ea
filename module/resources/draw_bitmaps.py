#!/usr/bin/env python3
"""Draws the module's bitmaps: the QM5 Capture logo (8806), its mask (25190)
and the QM5 wordmark (8808), as Windows bitmap files beside this script.

The logo is a round lens badge; the mask's black pixels are the badge, so the
panel shows around it. The wordmark sits on the panel's grey, unmasked.
Run it again after changing the artwork; the output is deterministic, and a
test runs it with --check to see that the committed files are what it draws.
"""
import math
import os
import sys

# The shared helper is imported from the source tree, which is no place for a cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "bitmaps"))
from bitmap_file import bitmap_file, main  # noqa: E402

PANEL_GREY = (192, 192, 192)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


# The badge: a disc with a short tab at its upper right, like a camera's
# viewfinder hump, so the mask's shape is plainly not a rectangle.
CENTRE = 16.0
RADIUS = 13.5


def inside_badge(x, y):
    cx, cy = x + 0.5, y + 0.5
    if math.hypot(cx - CENTRE, cy - CENTRE + 1) <= RADIUS:
        return True
    return 20 <= x <= 28 and 1 <= y <= 6


def logo_pixel(x, y):
    """A dark ring, a lens of blue-green rings and a white glint."""
    if not inside_badge(x, y):
        return PANEL_GREY
    cx, cy = x + 0.5, y + 0.5 + 1
    d = math.hypot(cx - CENTRE, cy - CENTRE)
    if d > RADIUS:
        return (200, 40, 40) if 22 <= x <= 26 and 2 <= y <= 4 else (40, 40, 48)
    if d > RADIUS - 2.5:
        return mix((90, 90, 100), (30, 30, 36), (cy - 4) / 26)
    if d > 8.5:
        return (20, 20, 24)
    if math.hypot(cx - 13, cy - 13) < 2.2:
        return (255, 255, 255)
    return mix((40, 200, 190), (10, 40, 110), d / 8.5)


GLYPHS = {
    "Q": [".#####.",
          "##...##",
          "##...##",
          "##...##",
          "##.#.##",
          "##..##.",
          ".####.#"],
    "M": ["##...##",
          "###.###",
          "##.#.##",
          "##.#.##",
          "##...##",
          "##...##",
          "##...##"],
    "5": ["#######",
          "##.....",
          "######.",
          ".....##",
          ".....##",
          "##...##",
          ".#####."],
}


def wordmark():
    """"QM5" in blocky letters, teal shaded to navy, with a dark drop shadow, on
    the panel's grey; a thin line under them picks up the lens colour."""
    width, height = 90, 17
    background, shadow, rule = 1, 2, 3
    letter_base = 16  # 16 shades from teal (top) to navy (bottom)
    palette = [(0, 0, 0), PANEL_GREY, (96, 96, 104), (40, 200, 190)]
    palette += [(255, 255, 255)] * (letter_base - len(palette))
    palette += [mix((40, 190, 200), (10, 30, 110), i / 15) for i in range(16)]
    palette += [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    palette += [(v * 255 // 23,) * 3 for v in range(256 - len(palette))]
    assert len(palette) == 256
    scale_x, scale_y, gap, top = 3, 2, 6, 0
    text_width = len("QM5") * 7 * scale_x + 2 * gap
    left = (width - text_width) // 2
    ink = [[False] * width for _ in range(height)]
    for n, char in enumerate("QM5"):
        origin = left + n * (7 * scale_x + gap)
        for gy, line in enumerate(GLYPHS[char]):
            for gx, cell in enumerate(line):
                if cell != "#":
                    continue
                for y in range(top + gy * scale_y, top + (gy + 1) * scale_y):
                    for x in range(origin + gx * scale_x, origin + (gx + 1) * scale_x):
                        ink[y][x] = True
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if ink[y][x]:
                row.append(letter_base + min(15, y))
            elif y > 0 and x > 0 and ink[y - 1][x - 1]:
                row.append(shadow)
            elif y == height - 1 and left <= x < left + text_width:
                row.append(rule)
            else:
                row.append(background)
        rows.append(row)
    return bitmap_file(width, height, 8, palette, rows)


def drawings():
    # The mask's black pixels (index 0) are the logo's shape.
    mask_rows = [[0 if inside_badge(x, y) else 1 for x in range(32)] for y in range(32)]
    return {
        "logo.bmp": bitmap_file(32, 32, 24, [], [[logo_pixel(x, y) for x in range(32)] for y in range(32)]),
        "logo_mask.bmp": bitmap_file(32, 32, 1, [(0, 0, 0), (255, 255, 255)], mask_rows),
        "wordmark.bmp": wordmark(),
    }


if __name__ == "__main__":
    main(__file__, drawings)
