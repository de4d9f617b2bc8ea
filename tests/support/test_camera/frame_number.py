#!/usr/bin/env python3
# The number a test camera's frame carries (camera_picture.h), read from a
# picture the board saved as binary PPM (P6): sixteen blocks across its top
# eighth, most significant bit leftmost. Prints the number, the luma of the
# field below them and the picture's size (WIDTHxHEIGHT).
# Usage: frame_number.py PICTURE.ppm
import os
import sys

# A test run leaves no compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ppm import read_ppm  # noqa: E402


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
