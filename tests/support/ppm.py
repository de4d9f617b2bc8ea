# Binary PPM (P6) files of 8-bit samples as the tests' pictures are saved,
# scanimage's with its comment line among the header's fields.


def read_ppm(path):
    """The width, height and R, G, B bytes of the picture in `path`."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":  # a comment, to the end of its line
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(path + ": not a binary PPM of 8-bit samples")
    return int(fields[1]), int(fields[2]), data[at + 1:]
