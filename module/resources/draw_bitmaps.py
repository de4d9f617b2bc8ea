#!/usr/bin/env python3
"""Draws the module's bitmaps: the Vorrel logo (8806), its mask (25190) and
the QM5 wordmark (8808), as Windows bitmap files beside this script.

Run it again after changing the artwork; the output is deterministic.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL_GREY = (192, 192, 192)


def bitmap_file(width, height, bit_count, palette, rows):
    """A bottom-up bitmap with a BITMAPINFOHEADER; `rows` run from the top.

    Each row holds colour tuples (24 bits) or palette indexes (1 and 8 bits).
    """
    stride = (width * bit_count + 31) // 32 * 4
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bit_count == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        elif bit_count == 8:
            line += bytes(row)
        elif bit_count == 1:
            for x in range(0, width, 8):
                byte = 0
                for i, index in enumerate(row[x:x + 8]):
                    byte |= (index & 1) << (7 - i)
                line.append(byte)
        bits += line.ljust(stride, b"\0")
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(bits),
                       2835, 2835, len(palette), 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return header + info + table + bytes(bits)


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_disc(x, y):
    return math.hypot(x + 0.5 - 16, y + 0.5 - 16) <= 15.5


def logo_pixel(x, y):
    """A blue disc with a white V; what lies outside the disc is masked away."""
    if not inside_disc(x, y):
        return PANEL_GREY
    cx, cy = x + 0.5, y + 0.5
    distance = math.hypot(cx - 16, cy - 16)
    if distance > 14.0:
        return (0, 0, 96)
    if min(segment_distance(cx, cy, 8, 8, 16, 25), segment_distance(cx, cy, 24, 8, 16, 25)) < 2.2:
        return (255, 255, 255)
    shade = int(80 + 120 * (1 - distance / 14.0) * (1 - cy / 40.0))
    return (0, shade // 3, min(255, shade + 40))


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
    """"QM5" in blocky letters, navy with a grey shadow, on the panel's grey."""
    width, height = 90, 17
    background, letter, shadow = 1, 2, 3
    palette = [(0, 0, 0), PANEL_GREY, (0, 0, 128), (128, 128, 128), (255, 255, 255)]
    palette += [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    palette += [(v * 255 // 34,) * 3 for v in range(256 - len(palette))]
    scale_x, scale_y, gap, top = 3, 2, 6, 1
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
                row.append(letter)
            elif y > 0 and x > 0 and ink[y - 1][x - 1]:
                row.append(shadow)
            else:
                row.append(background)
        rows.append(row)
    return bitmap_file(width, height, 8, palette, rows)


def main():
    save("logo.bmp", bitmap_file(32, 32, 24, [], [[logo_pixel(x, y) for x in range(32)] for y in range(32)]))
    # The mask's black pixels (index 0) are the logo's shape.
    mask_rows = [[0 if inside_disc(x, y) else 1 for x in range(32)] for y in range(32)]
    save("logo_mask.bmp", bitmap_file(32, 32, 1, [(0, 0, 0), (255, 255, 255)], mask_rows))
    save("wordmark.bmp", wordmark())


if __name__ == "__main__":
    main()
