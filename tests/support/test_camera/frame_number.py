#!/usr/bin/env python3
# The number a test camera's frame carries (camera_picture.h), read from a
# picture the board saved as binary PPM (P6): sixteen blocks across its top
# eighth, most significant bit leftmost. Prints the number, the luma of the
# field below them and the picture's size (WIDTHxHEIGHT).
# Usage: frame_number.py PICTURE.ppm
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":  # a comment, as scanimage writes one
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(path + ": not a binary PPM of 8-bit samples")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def luma(pixels, width, x, y):
    r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
    return 0.299 * r + 0.587 * g + 0.114 * b


width, height, pixels = read_ppm(sys.argv[1])
band = max(1, height // 8)
number = 0
for column in range(16):
    x = (2 * column + 1) * width // 32
    number = number * 2 + (1 if luma(pixels, width, x, band // 2) > 40 else 0)
print(number, round(luma(pixels, width, width // 2, (band + height) // 2)), "%dx%d" % (width, height))
