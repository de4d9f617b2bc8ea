#!/bin/bash
# A camera's picture controls through qm5host and scanimage, on the test
# camera: the settings' control.NAME values are set once each, before the
# stream starts (the camera's ioctl log says so), and the picture's level
# follows brightness; a value the camera refuses or changes, and a control it
# lacks, are told in one line each; qm5host sources lists the camera by its
# stable name with its formats and controls; scanimage --help lists the
# controls as options, and a scan sets the ones given on its command line.
# Under AddressSanitizer only qm5host runs (scanimage, a stock client, loads no
# sanitized backend), and the camera is preloaded into it alone: the sanitized
# camera needs the runtime qm5host carries.
# Usage: camera_controls_test.sh BIN_DIR [scanimage]
set -u
bin=$1
with_scanimage=${2:-}
work=$(mktemp -d /tmp/qm5-camctl-XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

camera=$work/dev/video7
stable=$work/dev/v4l/by-id/usb-QM5_Test_Camera-video-index0
mkdir -p "$work/dev/v4l/by-id" "$work/tmp" "$work/config"
touch "$camera"
ln -s ../../video7 "$stable"
echo qm5 >"$work/config/dll.conf"

settings() {  # NAME OPTION...: a settings file of the board showing the camera, with those options
  local file=$work/$1.ini
  shift
  { printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nsource=v4l2:%s\n' "$camera"; printf '%s\n' "$@"; } >"$file"
  echo "$file"
}
with_camera() {  # LOG COMMAND...: the command with the test camera preloaded, its ioctls logged to LOG
  local log=$1
  shift
  : >"$log"
  QM5_TEST_CAMERA="$camera" QM5_TEST_CAMERA_LOG="$log" QM5_DEVICE_FOLDER="$work/dev" TMP="$work/tmp" \
    SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" \
    timeout -s KILL 60 env LD_PRELOAD="$bin/libqm5_test_camera.so" "$@"
}
# The grey level in the middle of a PPM file, below the strip the frame's number is drawn in.
level() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, i = [], 2
while len(fields) < 3:
    while data[i:i + 1].isspace(): i += 1
    if data[i:i + 1] == b'#':  # scanimage's comment
        i = data.index(b'\n', i)
        continue
    j = i
    while not data[j:j + 1].isspace(): j += 1
    fields.append(int(data[i:j])); i = j
width, height = fields[0], fields[1]
at = i + 1 + (height // 2 * width + width // 2) * 3
print(data[at + 1])
PY
}
# Each control set in LOG once, every set before its stream's start: "NAME=VALUE ..." as set.
check_sets() {  # LOG CONTEXT NAME=VALUE...
  local log=$1 context=$2
  shift 2
  local start
  start=$(grep -n 'VIDIOC_STREAMON' "$log" | tail -1 | cut -d: -f1)
  [ -n "$start" ] || fail "$context: the camera never streamed"
  for set in "$@"; do
    local lines
    lines=$(grep -n "VIDIOC_S_EXT_CTRLS $set " "$log" | cut -d: -f1)
    [ "$(echo "$lines" | grep -c .)" = 1 ] || fail "$context: $set set $(echo "$lines" | grep -c .) times: $(grep 'S_EXT_CTRLS\|S_CTRL' "$log")"
    [ "$lines" -lt "$start" ] || fail "$context: $set set after the stream started"
  done
}

# The level follows brightness, and each control is set once, before the stream.
levels=()
for brightness in 40 128 220; do
  ini=$(settings "b$brightness" "control.brightness=$brightness" control.gain=0)
  with_camera "$work/b$brightness.log" "$bin/qm5host" --settings "$ini" acquire -o "$work/b$brightness.ppm" \
    >"$work/out" 2>"$work/err" || fail "brightness $brightness: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "brightness $brightness: told $(cat "$work/err")"
  check_sets "$work/b$brightness.log" "brightness $brightness" "brightness=$brightness" gain=0
  [ "$(grep -c VIDIOC_STREAMON "$work/b$brightness.log")" = 1 ] || fail "brightness $brightness: more than one stream"
  levels+=("$(level "$work/b$brightness.ppm")")
done
[ $((levels[1] - levels[0])) -gt 40 ] && [ $((levels[2] - levels[1])) -gt 40 ] ||
  fail "the picture's level does not follow brightness 40, 128, 220: ${levels[*]}"

# The camera by its by-id link, named bare as udev names it: the same controls, set the same way.
printf '[mci]\nvorqm5=qm5\n[qm5]\nsource=%s\ncontrol.brightness=220\n' "$stable" >"$work/stable.ini"
with_camera "$work/stable.log" "$bin/qm5host" --settings "$work/stable.ini" acquire -o "$work/stable.ppm" \
  >"$work/out" 2>"$work/err" || fail "by its by-id link: $(cat "$work/err")"
check_sets "$work/stable.log" "by its by-id link" brightness=220
[ "$(level "$work/stable.ppm")" = "${levels[2]}" ] || fail "by its by-id link: level $(level "$work/stable.ppm"), not ${levels[2]}"

# What does not take as asked is told, one line for each, and the capture goes on;
# a manual exposure is set after the automatic one is switched off, whatever the order written.
ini=$(settings told control.power_line_frequency=7 control.contrast=9999 control.no_such_thing=1 \
  control.exposure_time_absolute=300 control.exposure_auto=manual_mode control.white_balance_temperature=4000 \
  control.saturation=lots)
with_camera "$work/told.log" "$bin/qm5host" --settings "$ini" acquire -o "$work/told.ppm" >"$work/out" 2>"$work/err" ||
  fail "a refused control failed the capture: $(cat "$work/err")"
for line in "control.power_line_frequency=7: the camera refused it (Invalid argument); it stays 1 (50_hz)" \
            "control.contrast=9999: the camera took 100" \
            "control.no_such_thing: the camera has no such control (it has brightness, contrast," \
            "control.white_balance_temperature=4000: the camera refused it (Permission denied, while an automatic control decides it); it stays 4600" \
            "control.saturation=lots: not a whole number"; do
  grep -qF "qm5: \"$camera\": $line" "$work/err" || grep -qF "qm5: $camera: $line" "$work/err" ||
    fail "not told: $line; told: $(cat "$work/err")"
done
[ "$(grep -c . "$work/err")" = 5 ] || fail "told more than the five: $(cat "$work/err")"
check_sets "$work/told.log" "told" exposure_auto=1 exposure_time_absolute=300
auto=$(grep -n 'S_EXT_CTRLS exposure_auto=' "$work/told.log" | cut -d: -f1)
manual=$(grep -n 'S_EXT_CTRLS exposure_time_absolute=' "$work/told.log" | cut -d: -f1)
[ "$auto" -lt "$manual" ] || fail "the manual exposure was set before the automatic one was switched off"
grep -q 'exposure_time_absolute=300 -> ok' "$work/told.log" || fail "the manual exposure was refused"

# A settings key that names no control as v4l2-ctl prints it fails the open, as any refused setting does.
ini=$(settings badkey "control.White Balance=1")
with_camera "$work/badkey.log" "$bin/qm5host" --settings "$ini" acquire -o "$work/badkey.ppm" >"$work/out" 2>"$work/err" &&
  fail "control.White Balance was taken"
grep -qF 'control.white balance: "white balance" is not a control'"'"'s name as v4l2-ctl --list-ctrls prints it (white_balance)' "$work/err" ||
  fail "control.White Balance: $(cat "$work/err")"
grep -q 'VIDIOC_STREAMON' "$work/badkey.log" && fail "the camera streamed for a refused setting"

# qm5host sources: the camera by its stable name, its formats, sizes, rates and controls, the settings'
# source, and qm5.conf's, a password left out.
ini=$(settings listed control.brightness=10)
printf 'source "Front door" rtsp://user:secret@camera.local/stream\ncameras yes\n' >"$work/config/qm5.conf"
DISPLAY= with_camera "$work/sources.log" "$bin/qm5host" --settings "$ini" sources >"$work/out" 2>"$work/err" ||
  fail "qm5host sources: $(cat "$work/err")"
for expected in "^$stable +camera \"QM5 Test Camera\" \\(uvcvideo, $camera\\)\$" \
                "^  format YUYV \\(YUYV 4:2:2\\) +160x120 320x240 426x240 640x480 @ 60 30 15 5 fps\$" \
                "^ +1280x720 1366x768 @ 30 15 5 fps\$" \
                "^  format MJPG \\(Motion-JPEG\\) " \
                "^  control.brightness=[0-9]+ +0 to 255, default 128\$" \
                "^  control.white_balance_automatic=1 +0 or 1, default 1\$" \
                "^  control.power_line_frequency=1 +0 Disabled, 1 50 Hz, 2 60 Hz, default 1\$" \
                "^  control.exposure_time_absolute=[0-9]+ +3 to 2047, default 250, inactive for now\$" \
                "^\\(no X screen\\) +no DISPLAY\$" \
                "^v4l2:$camera +\\[qm5\\] source= of $ini\$" \
                "^rtsp://user:\\*\\*\\*@camera.local/stream +\"Front door\" of $work/config/qm5.conf\$" \
                "^\\(cameras yes\\) +the cameras above offered by $work/config/qm5.conf\$"; do
  grep -Eq "$expected" "$work/out" || fail "qm5host sources has no line $expected:
$(cat "$work/out")"
done
grep -q 'STREAMON\|S_EXT_CTRLS\|S_CTRL' "$work/sources.log" && fail "qm5host sources set or streamed the camera"
grep -q secret "$work/out" && fail "qm5host sources shows a password"
rm "$work/config/qm5.conf"

# The X screens of a display of two, where an X server can be started here.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 5 -screen 0 800x600x24 -screen 1 640x480x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=:$(head -1 "$work/display")
  DISPLAY=$display with_camera "$work/sources.log" "$bin/qm5host" sources >"$work/out" 2>"$work/err" ||
    fail "qm5host sources on $display: $(cat "$work/err")"
  for expected in "^x11grab:$display.0 +X screen, 800x600\$" "^x11grab:$display.1 +X screen, 640x480\$"; do
    grep -Eq "$expected" "$work/out" || fail "qm5host sources has no line $expected:
$(cat "$work/out")"
  done
fi

# scanimage: the controls in their group, and a scan sets those given on its command line.
if [ "$with_scanimage" = scanimage ]; then
  ini=$(settings sane control.brightness=200)
  QM5_SETTINGS=$ini with_camera "$work/help.log" scanimage -d qm5 --help >"$work/out" 2>"$work/err" ||
    fail "scanimage --help: $(cat "$work/err")"
  for expected in "^  Camera controls:\$" "^    --brightness 0..255 \\(in steps of 1\\) \\[200\\]\$" \
                  "^    --contrast 0..100 \\(in steps of 1\\) \\[50\\]\$" \
                  "^    --white-balance-automatic\\[=\\(yes\\|no\\)\\] \\[yes\\]\$" \
                  "^    --power-line-frequency Disabled\\|50 Hz\\|60 Hz \\[50 Hz\\] \\[advanced\\]\$" \
                  "^    --exposure-auto Manual Mode\\|Aperture Priority Mode \\[Aperture Priority Mode\\]\$"; do
    grep -Eq "$expected" "$work/out" || fail "scanimage --help has no line $expected:
$(sed -n '/Camera controls/,$p' "$work/out")"
  done
  QM5_SETTINGS=$ini with_camera "$work/scan.log" scanimage -d qm5 --brightness 30 --exposure-auto Manual \
    --exposure-time-absolute 100 --format=pnm -o "$work/scan.ppm" >"$work/out" 2>"$work/err" ||
    fail "scanimage with controls: $(cat "$work/err")"
  # The scan's stream is the last; the look at the source before it had the settings' own.
  tail -n +"$(grep -n 'VIDIOC_STREAMON' "$work/scan.log" | tail -2 | head -1 | cut -d: -f1)" "$work/scan.log" \
    >"$work/scan-stream.log"
  check_sets "$work/scan-stream.log" "scanimage" brightness=30 exposure_auto=1 exposure_time_absolute=100
  [ "$(level "$work/scan.ppm")" -lt "${levels[0]}" ] || fail "scanimage's brightness 30 did not darken the picture"
fi
echo "camera controls: ok"
