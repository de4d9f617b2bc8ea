"""Windows bitmap files for the scripts that draw the module's bitmaps and the
test fixtures, and the command line those scripts share.

A drawing script hands `main` a function that returns its files by name; run
without arguments it writes them beside itself, with --check it compares them
with the files there and fails on any difference, so that a committed bitmap
can never drift from the script that draws it.
"""
import argparse
import os
import struct
import sys


def bitmap_file(width, height, bit_count, palette, rows):
    """A bottom-up bitmap with a BITMAPINFOHEADER; `rows` run from the top.

    Each row holds colour tuples (24 bits) or palette indexes (1 and 8 bits).
    """
    if bit_count not in (1, 8, 24):
        raise ValueError("bit count %d: only 1, 8 and 24 are drawn" % bit_count)
    stride = (width * bit_count + 31) // 32 * 4
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bit_count == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        elif bit_count == 8:
            line += bytes(row)
        else:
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


def main(script, drawings):
    """Writes or checks the files `drawings()` returns, beside `script`."""
    parser = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files beside the script instead of writing them")
    args = parser.parse_args()
    folder = os.path.dirname(os.path.abspath(script))
    stale = []
    for name, data in drawings().items():
        path = os.path.join(folder, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() == data:
                        continue
            except OSError:
                pass
            stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        sys.exit("%s: not what %s draws (run it to draw them again): %s"
                 % (folder, os.path.basename(script), ", ".join(stale)))
