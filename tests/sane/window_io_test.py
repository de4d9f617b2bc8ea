#!/usr/bin/python3
"""A front end that keeps drawing while the capture dialog waits in a window:
libsane called as xsane calls it (python3-sane has no non-blocking mode, so
through ctypes), on the X server the calling script started. sane_start comes
back with the dialog still up, non-blocking reads answer no data until the
descriptor says the scan ended, and what the dialog's end brings (the frame,
a cancel, a failed save, a frame of another size) is the read's answer; the
window is gone each time. Run with LD_LIBRARY_PATH naming the backend's folder
and SANE_CONFIG_DIR a folder whose dll.conf names qm5."""
import ctypes
import os
import select
import struct
import subprocess
import sys
import tempfile
import threading
import time

WORK = tempfile.mkdtemp(prefix="qm5-sane-window-")
SETTINGS = os.path.join(WORK, "qm5.ini")
STILL = os.path.join(WORK, "still.bmp")
os.environ["QM5_SETTINGS"] = SETTINGS

GOOD, CANCELLED, EOF, IO_ERROR = 0, 2, 5, 9
SET_VALUE = 1
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


class Descriptor(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("title", ctypes.c_char_p), ("desc", ctypes.c_char_p),
                ("type", ctypes.c_int), ("unit", ctypes.c_int), ("size", ctypes.c_int), ("cap", ctypes.c_int)]


class Parameters(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("last_frame", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("pixels_per_line", ctypes.c_int), ("lines", ctypes.c_int), ("depth", ctypes.c_int)]


sane = ctypes.CDLL("libsane.so.1")
sane.sane_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
sane.sane_get_option_descriptor.restype = ctypes.POINTER(Descriptor)
sane.sane_get_option_descriptor.argtypes = [ctypes.c_void_p, ctypes.c_int]
sane.sane_control_option.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                     ctypes.POINTER(ctypes.c_int)]
for name in ("sane_start", "sane_cancel", "sane_close"):
    getattr(sane, name).argtypes = [ctypes.c_void_p]
sane.sane_get_parameters.argtypes = [ctypes.c_void_p, ctypes.POINTER(Parameters)]
sane.sane_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
sane.sane_set_io_mode.argtypes = [ctypes.c_void_p, ctypes.c_int]
sane.sane_get_select_fd.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]


def write_settings(extra):
    with open(SETTINGS, "w") as f:
        f.write("[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\n" + extra)


def write_still(width, height):
    stride = (width * 3 + 3) & ~3
    rows = bytes(stride * height)
    with open(STILL, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0))
        f.write(rows)


def windows():
    """The desktop windows titled as the dialog's. Read with xwininfo: SDL
    titles them in UTF-8 in this process's locale, which xdotool's search does
    not decode."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return [line.split()[0] for line in tree.splitlines() if '"QM5 Capture"' in line]


def await_window():
    for _ in range(100):
        if windows():
            return windows()[0]
        time.sleep(0.1)
    return None


def press_enter(window):
    subprocess.run(["xdotool", "windowfocus", window, "key", "Return"], capture_output=True)


def set_dialog_window(h):
    for i in range(1, 64):
        d = sane.sane_get_option_descriptor(h, i)
        if not d:
            break
        if d.contents.name == b"dialog":
            value = ctypes.create_string_buffer(b"window", d.contents.size)
            return sane.sane_control_option(h, i, SET_VALUE, value, None) == GOOD
    return False


def start_returns(h, what):
    """sane_start, which must come back while the dialog waits for nobody."""
    answer = []
    caller = threading.Thread(target=lambda: answer.append(sane.sane_start(h)), daemon=True)
    caller.start()
    caller.join(60)
    check(answer == [GOOD], what + ": sane_start did not come back while the dialog waited: %r" % answer)
    return answer == [GOOD]


def read_once(h, size):
    buf = ctypes.create_string_buffer(size)
    got = ctypes.c_int(0x5555)
    status = sane.sane_read(h, buf, size, ctypes.byref(got))
    return status, buf.raw[:got.value]


def readable(fd, seconds):
    return bool(select.select([fd], [], [], seconds)[0])


# What is set before the device opens (its size looked at), what the scan then
# finds, and what the person does; the read's answer.
CASES = [
    ("OK", "source=pattern\n", "source=pattern\n", "enter", GOOD),
    ("Cancel from the front end", "source=pattern\n", "source=pattern\n", "cancel", CANCELLED),
    ("the save fails", "source=pattern\n", "source=pattern\nfail=save:-31020\n", "enter", IO_ERROR),
    ("the frame changed size", "source=pattern\n", "source=%s\n" % STILL, "enter", IO_ERROR),
]

write_still(37, 21)
sane.sane_init(None, None)
try:
    for what, before, after, action, expected in CASES:
        write_settings(before)
        h = ctypes.c_void_p()
        if sane.sane_open(b"qm5", ctypes.byref(h)) != GOOD:
            check(False, what + ": the device does not open")
            continue
        write_settings(after)
        check(set_dialog_window(h), what + ": --dialog window is refused")
        if not start_returns(h, what):
            break
        p = Parameters()
        check(sane.sane_get_parameters(h, ctypes.byref(p)) == GOOD, what + ": no parameters during the scan")
        check(sane.sane_set_io_mode(h, 1) == GOOD, what + ": non-blocking mode refused")
        fd = ctypes.c_int(-1)
        check(sane.sane_get_select_fd(h, ctypes.byref(fd)) == GOOD and fd.value >= 0, what + ": no descriptor")
        window = await_window()
        check(window is not None, what + ": no window appeared")
        check(not readable(fd.value, 0), what + ": the descriptor is readable while the dialog waits")
        status, data = read_once(h, 4096)
        check((status, data) == (GOOD, b""), what + ": a read while the dialog waits gave %d, %d bytes" % (
            status, len(data)))
        if action == "cancel":
            sane.sane_cancel(h)
        # Enter presses OK, then acknowledges any box the module shows.
        for _ in range(50):
            if readable(fd.value, 0.2):
                break
            if action == "enter" and window:
                press_enter(window)
        check(readable(fd.value, 0), what + ": the descriptor never became readable")
        frame = b""
        for _ in range(100000):
            status, data = read_once(h, 65536)
            if status != GOOD:
                break
            frame += data
        if expected == GOOD:
            check(status == EOF, what + ": the frame ended with status %d, not EOF" % status)
            check(len(frame) == p.bytes_per_line * p.lines,
                  what + ": %d bytes read, the parameters announced %d x %d" % (len(frame), p.bytes_per_line, p.lines))
        else:
            check(status == expected, what + ": the read answered %d, not %d" % (status, expected))
            check(frame == b"", what + ": %d bytes were read before the failure" % len(frame))
        check(windows() == [], what + ": the window is still there after the scan")
        sane.sane_cancel(h)
        sane.sane_close(h)
finally:
    sane.sane_exit()
    subprocess.run(["rm", "-rf", WORK])

if failures:
    sys.exit(1)
print("a window's dialog waits beside the front end, and its end is the read's answer")
