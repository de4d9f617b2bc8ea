#!/usr/bin/python3
"""The backend through Debian's python3-sane, as a script front end drives it:
every option set to each value it allows and to one it does not, the info bits
of each set checked against what changed, and get_parameters before each scan
checked against the frame then delivered, sample for sample where the source
is known. Run with LD_LIBRARY_PATH naming the folder of libsane-qm5.so.1."""
import os
import shutil
import struct
import sys
import tempfile

from sane_script import check, failures, import_sane

WORK = tempfile.mkdtemp(prefix="qm5-sane-py-")
os.makedirs(os.path.join(WORK, "config"))
os.makedirs(os.path.join(WORK, "tmp"))
with open(os.path.join(WORK, "config", "dll.conf"), "w") as f:
    f.write("qm5\n")
IMAGE = os.path.join(WORK, "clips", "source.bmp")
os.makedirs(os.path.join(WORK, "clips"))
# The image by label, and typed in below the one folder free text may name.
with open(os.path.join(WORK, "config", "qm5.conf"), "w") as f:
    f.write('source "Image" %s\nfree-text yes\nfolder %s\n' % (IMAGE, os.path.join(WORK, "clips")))
os.environ["SANE_CONFIG_DIR"] = os.path.join(WORK, "config")
os.environ["TMP"] = os.path.join(WORK, "tmp")
os.environ.pop("DISPLAY", None)
os.environ.pop("WAYLAND_DISPLAY", None)

# Imported after the configuration it reads at init.
_sane = import_sane(WORK)


WIDTH, HEIGHT = 320, 240


def sample(x, y, c):
    return (x * (c + 1) + y * (3 - c) + c * 70) & 0xFF


def write_bmp(path):
    """A 24-bit BMP, rows bottom-up in blue, green, red, each padded to 4 bytes."""
    stride = (WIDTH * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(HEIGHT)):
        row = bytearray()
        for x in range(WIDTH):
            row += bytes((sample(x, y, 2), sample(x, y, 1), sample(x, y, 0)))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def expected(area, grey):
    """The source's pixels in the area (corners in either order), as delivered."""
    (x0, y0), (x1, y1) = area
    out = bytearray()
    for y in range(min(y0, y1), max(y0, y1)):
        for x in range(min(x0, x1), max(x0, x1)):
            r, g, b = sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)
            if grey:
                out.append((299 * r + 587 * g + 114 * b + 500) // 1000)
            else:
                out += bytes((r, g, b))
    return bytes(out)


def main():
    image = IMAGE
    write_bmp(image)

    _sane.init()
    devices = _sane.get_devices()
    check(("qm5:QM5Capt", "Vorrel", "QM5 Capture", "frame grabber") in devices, "device list %r" % devices)
    dev = _sane._open("qm5:QM5Capt")

    def options():
        return {o[1]: o for o in dev.get_options() if o[4] != _sane.TYPE_GROUP and o[1]}

    def value(name):
        return dev.get_option(options()[name][0])

    def scan(context):
        """A scan whose frame must match get_parameters before it; its data."""
        fmt, last, (ppl, lines), depth, bpl = dev.get_parameters()
        try:
            dev.start()
        except _sane.error as e:
            return str(e)
        during = dev.get_parameters()
        data, width, height, samples, sample_size = dev.snap(False, False, None)
        dev.cancel()
        where = "%s: parameters %s %dx%d, frame %dx%d x%d" % (context, fmt, ppl, lines, width, height, samples)
        check(during == (fmt, last, (ppl, lines), depth, bpl), where + ": parameters changed at start")
        check((width, height) == (ppl, lines) and depth == 8 and sample_size == 1, where)
        check(samples == (1 if fmt == "gray" else 3) and bpl == ppl * samples, where + ": samples")
        check(len(data) == bpl * lines, where + ": %d bytes" % len(data))
        typed = value("video-source-text")
        if typed == image or (typed == "" and value("video-source") == "Image"):
            area = ((value("tl-x"), value("tl-y")), (value("br-x"), value("br-y")))
            check(bytes(data) == expected(area, fmt == "gray"), where + ": not the source's pixels")
        return None

    def set_and_check(name, new, context):
        """Sets the option; the info bits must say what changed. None, or the error."""
        before_options = dev.get_options()
        before_values = {n: value(n) for n in options()}
        before_params = dev.get_parameters()
        try:
            info = dev.set_option(options()[name][0], new)
        except _sane.error as e:
            check(dev.get_options() == before_options, context + ": a refused set changed the options")
            check({n: value(n) for n in options()} == before_values, context + ": a refused set changed values")
            return str(e)
        got = value(name)
        others = {n: value(n) for n in options() if n != name}
        del before_values[name]
        check(bool(info & _sane.INFO_INEXACT) == (got != new), "%s: INEXACT %s, asked %r got %r" % (
            context, bool(info & _sane.INFO_INEXACT), new, got))
        check(bool(info & _sane.INFO_RELOAD_PARAMS) == (dev.get_parameters() != before_params),
              context + ": RELOAD_PARAMS %s" % bool(info & _sane.INFO_RELOAD_PARAMS))
        changed = dev.get_options() != before_options or others != before_values
        check(bool(info & _sane.INFO_RELOAD_OPTIONS) == changed,
              context + ": RELOAD_OPTIONS %s" % bool(info & _sane.INFO_RELOAD_OPTIONS))
        return None

    # The image first, so that every scan below is checked sample for sample.
    check(set_and_check("video-source", "Image", "video-source Image") is None, "the image is refused")
    check(dev.get_parameters()[2] == (WIDTH, HEIGHT), "the image's size is not known before a scan")
    check(scan("image") is None, "the image cannot be scanned")

    opts = options()
    check("source" not in opts, "an option is named source")
    for name in ("mode", "resolution", "preview", "tl-x", "tl-y", "br-x", "br-y", "video-source",
                 "video-source-text", "mci-device", "dialog"):
        check(name in opts, "no option " + name)

    cases = []  # (option, value), each option's ending with the value it had
    missing = os.path.join(WORK, "clips", "missing.png")
    must_fail = {("video-source-text", missing), ("video-source-text", "/etc/passwd"),
                 ("video-source-text", "lavfi:color"), ("preview", 2)}
    for name, o in opts.items():
        kind, constraint = o[4], o[8]
        if not _sane.OPTION_IS_SETTABLE(o[7]):
            continue
        original = (name, value(name))
        if kind == _sane.TYPE_BOOL:
            cases += [(name, v) for v in (True, False, 2)]
        elif kind == _sane.TYPE_INT and isinstance(constraint, tuple):
            lo, hi, _ = constraint
            cases += [(name, v) for v in (lo + 1, (lo + hi) // 2, hi, hi + 10, lo - 5)]
        elif kind == _sane.TYPE_INT and isinstance(constraint, list):
            cases += [(name, v) for v in constraint] + [(name, constraint[-1] + 1), (name, constraint[0])]
        elif isinstance(constraint, list):
            # The beginning of a listed value stands for it when it is the beginning of no other.
            prefix = constraint[0][:2].lower()
            if sum(v.lower().startswith(prefix) for v in constraint) > 1:
                must_fail.add((name, prefix))
            cases += [(name, v) for v in constraint] + [(name, constraint[0].lower()), (name, prefix),
                                                        (name, "no such value"), (name, "")]
            must_fail |= {(name, "no such value"), (name, "")}
        elif name == "video-source-text":
            cases += [(name, v) for v in (image, "", "pattern", missing, "/etc/passwd", "lavfi:color")]
        cases.append(original)

    scans = 0
    for name, new in cases:
        context = "%s = %r" % (name, new)
        error = set_and_check(name, new, context)
        check((error is not None) == ((name, new) in must_fail), context + ": " + str(error))
        if error:
            continue
        outcome = scan(context)
        scans += 1
        if name == "dialog" and new == "press-cancel":
            check(outcome is not None and "cancel" in outcome.lower(), context + ": scan " + str(outcome))
        elif name == "dialog" and new == "window":
            check(outcome is not None and "not supported" in outcome.lower(), context + ": scan " + str(outcome))
        elif (value("br-x") == value("tl-x")) or (value("br-y") == value("tl-y")):
            check(outcome is not None and "invalid" in outcome.lower(), context + ": empty area scanned")
        else:
            check(outcome is None, context + ": scan " + str(outcome))

    # The pattern's size through each device is known before its first frame,
    # and a scan area that was the whole frame stays the whole frame.
    check(dev.get_parameters()[2] == (WIDTH, HEIGHT), "the image's whole frame was not restored")
    set_and_check("video-source", "pattern", "pattern")
    for device, size in (("vorqm5", (768, 576)), ("overlay", (640, 480)), ("vorqm5", (768, 576))):
        set_and_check("mci-device", device, "mci-device " + device)
        check(dev.get_parameters()[2] == size, "%s: %r before a scan" % (device, dev.get_parameters()[2]))
        check(scan("pattern through " + device) is None, "the pattern through %s cannot be scanned" % device)

    check(scans > 40, "only %d scans" % scans)
    check(not os.listdir(os.path.join(WORK, "tmp")), "temporary files left: %r" % os.listdir(os.path.join(WORK, "tmp")))
    dev.close()
    _sane.exit()


try:
    main()
finally:
    shutil.rmtree(WORK, ignore_errors=True)
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
