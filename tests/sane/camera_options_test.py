#!/usr/bin/python3
"""A camera's controls as SANE options, through Debian's python3-sane on the
test camera: none while the source is no camera, the "Camera controls" group
once a camera is chosen (SANE_INFO_RELOAD_OPTIONS both ways), each control set
to a value of its own, read back as set, and every one set on the camera once,
before the scan's stream starts, as the camera's ioctl log shows.
Usage: camera_options_test.py BIN_DIR (the folder of libsane-qm5.so.1 and the
test camera)."""
import os
import shutil
import sys
import tempfile

from sane_script import check, failures, import_sane

BIN = os.path.abspath(sys.argv[1])
if "QM5_TEST_CAMERA" not in os.environ:
    # The camera is preloaded into this very process, which python3-sane loads the backend into.
    work = tempfile.mkdtemp(prefix="qm5-sane-camera-")
    # The node is made here: once the camera is preloaded, opening its path opens the camera.
    os.makedirs(os.path.join(work, "dev"))
    open(os.path.join(work, "dev", "video3"), "w").close()
    env = dict(os.environ, QM5_TEST_CAMERA=os.path.join(work, "dev", "video3"), QM5_TEST_CAMERA_LOG=os.path.join(work, "log"),
               LD_PRELOAD=os.path.join(BIN, "libqm5_test_camera.so"), LD_LIBRARY_PATH=BIN, QM5_WORK=work)
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

WORK = os.environ["QM5_WORK"]
CAMERA = os.environ["QM5_TEST_CAMERA"]
LOG = os.environ["QM5_TEST_CAMERA_LOG"]
os.makedirs(os.path.join(WORK, "config"))
os.makedirs(os.path.join(WORK, "tmp"))
with open(os.path.join(WORK, "config", "dll.conf"), "w") as f:
    f.write("qm5\n")
with open(os.path.join(WORK, "config", "qm5.conf"), "w") as f:
    f.write('source "Desk" v4l2:%s\ncameras yes\n' % CAMERA)
# The camera found as cameras yes finds one, by its stable name.
STABLE = os.path.join(WORK, "dev", "v4l", "by-id", "usb-QM5_Test_Camera-video-index0")
os.makedirs(os.path.dirname(STABLE))
os.symlink(CAMERA, STABLE)
os.environ["QM5_DEVICE_FOLDER"] = os.path.join(WORK, "dev")
with open(os.path.join(WORK, "qm5.ini"), "w") as f:
    f.write("[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=20\n")
os.environ["SANE_CONFIG_DIR"] = os.path.join(WORK, "config")
os.environ["QM5_SETTINGS"] = os.path.join(WORK, "qm5.ini")
os.environ["TMP"] = os.path.join(WORK, "tmp")
os.environ.pop("DISPLAY", None)

# Imported after the configuration it reads at init.
_sane = import_sane(WORK)


# The test camera's menus, item by item, as its log writes them.
MENU_INDEX = {"Disabled": 0, "50 Hz": 1, "60 Hz": 2, "Manual Mode": 1, "Aperture Priority Mode": 3}


def main():
    _sane.init()
    dev = _sane._open("qm5:QM5Capt")

    def groups():
        return [o[2] for o in dev.get_options() if o[4] == _sane.TYPE_GROUP]

    def camera_options():
        found, inside = {}, False
        for o in dev.get_options():
            if o[4] == _sane.TYPE_GROUP:
                inside = o[2] == "Camera controls"
            elif inside:
                found[o[1]] = o
        return found

    def option(name):
        return next(o for o in dev.get_options() if o[1] == name)

    check("Camera controls" not in groups(), "camera controls without a camera: %r" % groups())
    info = dev.set_option(option("video-source")[0], "Desk")
    check(info & _sane.INFO_RELOAD_OPTIONS, "choosing the camera does not reload the options")
    controls = camera_options()
    for name in ("brightness", "contrast", "saturation", "hue", "white-balance-automatic", "gain",
                 "power-line-frequency", "exposure-auto", "exposure-time-absolute"):
        check(name in controls, "no camera option " + name + " in " + ", ".join(controls))
    check(controls.get("brightness", [0] * 9)[4] == _sane.TYPE_INT and controls["brightness"][8] == (0, 255, 1),
          "brightness is not 0..255: %r" % (controls.get("brightness"),))
    check(controls.get("white-balance-automatic", [0] * 9)[4] == _sane.TYPE_BOOL, "white balance is no boolean")
    check(controls.get("power-line-frequency", [0] * 9)[8] == ["Disabled", "50 Hz", "60 Hz"],
          "power line frequency's items: %r" % (controls.get("power-line-frequency"),))
    check(controls.get("power-line-frequency", [0] * 9)[7] & _sane.CAP_ADVANCED, "power line frequency is not advanced")
    check(not controls.get("brightness", [0] * 9)[7] & _sane.CAP_ADVANCED, "brightness is advanced")

    # A value out of range is moved into it.
    info = dev.set_option(controls["brightness"][0], 999)
    check(info & _sane.INFO_INEXACT and dev.get_option(controls["brightness"][0]) == 255, "brightness 999 is not 255")
    try:
        dev.set_option(controls["power-line-frequency"][0], "70 Hz")
        check(False, "power line frequency took 70 Hz")
    except _sane.error:
        pass

    # Each control its own value: the automatic ones off, so that the manual ones take.
    expected = {}
    for name, o in controls.items():
        kind, constraint, cap = o[4], o[8], o[7]
        if not _sane.OPTION_IS_SETTABLE(cap):
            continue
        if kind == _sane.TYPE_BOOL:
            new = "automatic" not in name
            logged = int(new)
        elif kind == _sane.TYPE_INT:
            lo, hi, step = constraint
            new = lo + ((hi - lo) // 3) // step * step
            logged = new
        else:
            new = "Manual Mode" if name == "exposure-auto" else constraint[-1]
            logged = MENU_INDEX[new]
        dev.set_option(o[0], new)
        check(dev.get_option(o[0]) == new, "%s set to %r reads %r" % (name, new, dev.get_option(o[0])))
        expected[name.replace("-", "_")] = logged

    open(LOG, "w").close()
    dev.start()
    data = dev.snap(False, False, None)
    dev.cancel()
    check(data[1] > 0 and data[2] > 0, "no frame")
    with open(LOG) as f:
        lines = f.read().splitlines()
    starts = [i for i, line in enumerate(lines) if "VIDIOC_STREAMON" in line]
    check(len(starts) == 1, "%d stream starts for the scan" % len(starts))
    for control, value in expected.items():
        sets = [i for i, line in enumerate(lines) if " VIDIOC_S_EXT_CTRLS %s=" % control in line]
        ok = [i for i in sets if lines[i].endswith(" %s=%d -> ok" % (control, value))]
        check(len(sets) == 1 and len(ok) == 1 and starts and ok[0] < starts[0],
              "%s=%d: set %s" % (control, value, [lines[i] for i in sets]))
    for name, o in controls.items():
        want = next((v for n, v in expected.items() if n == name.replace("-", "_")), None)
        if want is not None and o[4] != _sane.TYPE_STRING:
            check(int(dev.get_option(o[0])) == want, "%s reads %r after the scan" % (name, dev.get_option(o[0])))

    info = dev.set_option(option("video-source")[0], "pattern")
    check(info & _sane.INFO_RELOAD_OPTIONS, "leaving the camera does not reload the options")
    check("Camera controls" not in groups(), "camera controls stay with the pattern")
    check(STABLE in option("video-source")[8], "cameras yes offers no %s: %r" % (STABLE, option("video-source")[8]))
    info = dev.set_option(option("video-source")[0], STABLE)
    check(info & _sane.INFO_RELOAD_OPTIONS and "brightness" in camera_options(),
          "the camera cameras yes offers has no controls: %r" % list(camera_options()))
    dev.close()
    _sane.exit()


try:
    main()
except Exception as error:  # noqa: BLE001  (any escape is a failure, reported as one)
    failures.append(repr(error))
    print("FAIL:", repr(error), file=sys.stderr)
shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
