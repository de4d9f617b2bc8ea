#!/usr/bin/env python3
# The red of the top left pixel of each 24-bit PNG or PPM file named, one line
# each: the tests' numbered frames carry their number there.
import struct
import sys
import zlib

for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    if data.startswith(b'P6'):
        fields, i = [], 2
        while len(fields) < 3:
            while data[i:i + 1].isspace():
                i += 1
            if data[i:i + 1] == b'#':  # a comment, as scanimage writes one, to the end of its line
                i = data.index(b'\n', i)
                continue
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        print(data[i + 1])
        continue
    i, idat = 8, b''
    while i < len(data):
        n = struct.unpack('>I', data[i:i + 4])[0]
        if data[i + 4:i + 8] == b'IDAT':
            idat += data[i + 8:i + 8 + n]
        i += 12 + n
    print(zlib.decompress(idat)[1])
