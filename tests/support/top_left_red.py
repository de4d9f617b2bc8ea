#!/usr/bin/env python3
# The red of the top left pixel of each 24-bit PNG or PPM file named, one line
# each: the tests' numbered frames carry their number there.
import os
import struct
import sys
import zlib

# A test run leaves no compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm import read_ppm  # noqa: E402

for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    if data.startswith(b'P6'):
        print(read_ppm(name)[2][0])
        continue
    i, idat = 8, b''
    while i < len(data):
        n = struct.unpack('>I', data[i:i + 4])[0]
        if data[i + 4:i + 8] == b'IDAT':
            idat += data[i + 8:i + 8 + n]
        i += 12 + n
    print(zlib.decompress(idat)[1])
