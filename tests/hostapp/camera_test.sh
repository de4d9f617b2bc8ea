#!/bin/bash
# A webcam as a user captures from it, with qm5host and with scanimage through
# the SANE backend: the test camera (tests/support/test_camera) preloaded into
# them stands in for one, its frames telling their number. The format, size
# and rate asked of it and what the board says it delivers; the frames the
# skip lets pass, dark ones first; one stream start per acquisition and per
# run of repeated captures, from the camera's log of ioctls; a /dev/v4l/by-id-like link; and the faults a camera
# has: busy, unplugged, short and error-flagged buffers (never saved), and no
# frame at all (the timeout, SIGTERM and Ctrl-C end the wait).
# Under AddressSanitizer the test camera is built instrumented too and needs
# nothing more: qm5host carries the sanitizer's runtime itself, so its
# interceptors come first and hand on to the preloaded camera. So the camera
# is preloaded into the client alone (env LD_PRELOAD=... CLIENT), never into
# timeout or env, which lack that runtime.
# Each PART runs on its own, side by side: modes (format, size, rate), warmup
# (the skip and repeated captures), names (links, nodes, what SANE may open),
# faults.
# Usage: camera_test.sh BIN_DIR CAMERA_LIBRARY PART [MARGIN] [qm5host] [scanimage]
set -u
bin=$1
library=$2
part=$3
margin=${4:-2}
shift $(($# < 4 ? $# : 4))
with_scanimage=
for client in "$@"; do [ "$client" = scanimage ] && with_scanimage=1; done
here=$(dirname "$0")
work=$(mktemp -d /tmp/qm5-camera-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/tmp" "$work/config" "$work/v4l/by-id"
echo qm5 >"$work/config/dll.conf"
node=$work/video7
log=$work/ioctls
top=$work
# A file at the node's path, as a real node would be, for what resolves paths
# without stat (realpath); the camera answers stat for it as a V4L2 node.
: >"$node"

settings() {  # NAME OPTION...: a settings file of the board showing the camera, with those options
  local file=$work/$1.ini
  shift
  { printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nsource=%s\ntimeout=20\n' "$node"; printf '%s\n' "$@"; } >"$file"
  echo "$file"
}
# FAULT COMMAND...: COMMAND with the camera's settings, showing FAULT (or - for none), its log fresh;
# `exec COMMAND` in the background, so that $! is the command itself.
with_camera() {
  local fault=$1
  shift
  rm -f "$log"
  [ "$fault" = - ] && fault=
  QM5_TEST_CAMERA=$node QM5_TEST_CAMERA_LOG=$log QM5_TEST_CAMERA_FAULT=$fault TMP=$work/tmp "$@"
}
host() {
  local fault=$1 ini=$2
  shift 2
  with_camera "$fault" timeout -s KILL 60 env LD_PRELOAD="$library" "$bin/qm5host" --settings "$ini" "$@"
}
scan() {
  local ini=$1
  shift
  with_camera - env SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" QM5_SETTINGS="$ini" \
    timeout -s KILL 60 env LD_PRELOAD="$library" scanimage -d qm5 "$@"
}
# FUNCTION ITEM...: FUNCTION ITEM for each item, all side by side, each in a
# folder of its own (settings, images, logs and the camera's log), since each
# client has a camera of its own; fails when any of them fails.
side_by_side() {
  local run=$1 i=0 pid failed=0
  local pids=()
  shift
  for item in "$@"; do
    (
      work=$work/case-$i
      mkdir -p "$work/tmp"
      cp -r "$top/config" "$work/config"
      log=$work/ioctls
      "$run" "$item"
    ) &
    pids+=($!)
    i=$((i + 1))
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" -eq 0 ] || exit 1
}
number() { python3 "$here/../support/test_camera/frame_number.py" "$1" | cut -d' ' -f1; }
level() { python3 "$here/../support/test_camera/frame_number.py" "$1" | cut -d' ' -f2; }
size() { python3 "$here/../support/test_camera/frame_number.py" "$1" | cut -d' ' -f3; }
streamons() { grep -c ' VIDIOC_STREAMON -> ok$' "$log"; }

if [ "$part" = modes ]; then
# NAME | OPTIONS (;) | the picture saved | what the board says the camera delivers
modes=(
  "mjpeg-720p|format=mjpeg;capture-size=1280x720;rate=15|1280x720|mjpeg 1280 x 720 at 15 fps"
  "yuyv-720p|format=yuyv422;capture-size=1280x720;rate=5|1280x720|yuyv422 1280 x 720 at 5 fps"
  "own-choice||640x480|yuyv422 640 x 480 at 30 fps"
  "odd-size|format=mjpeg;capture-size=426x240|426x240|mjpeg 426 x 240 at 30 fps"
  "standard|format=mjpeg;capture-size=1280x720;size=standard|768x576|mjpeg 1280 x 720 at 30 fps"
)
mode_case() {
  local c=$1
  IFS='|' read -r name options picture delivered <<<"$c"
  IFS=';' read -r -a asked <<<"$options"
  ini=$(settings "$name" "${asked[@]}")
  host - "$ini" mci "open vorqm5 alias q" "info q video" "close q" >"$work/out" 2>"$work/err" ||
    fail "$name: the board did not open: $(cat "$work/err")"
  grep -qxF "reply: $delivered" "$work/out" || fail "$name: the board says $(grep reply: "$work/out" | sed -n 2p)"
  host - "$ini" acquire -o "$work/$name.ppm" >/dev/null 2>"$work/err" || fail "$name: $(cat "$work/err")"
  [ "$(size "$work/$name.ppm")" = "$picture" ] || fail "$name: saved $(size "$work/$name.ppm")"
  [ "$(streamons)" -eq 1 ] || fail "$name: the acquisition started the stream $(streamons) times"
  [ -z "$options" ] || grep -B100 VIDIOC_STREAMON "$log" | grep -q VIDIOC_S_FMT ||
    fail "$name: the format was not set before the stream started"
  if [ -n "$with_scanimage" ]; then
    scan "$ini" --format=pnm -o "$work/$name-scan.ppm" 2>"$work/err" || fail "$name: scanimage: $(cat "$work/err")"
    [ "$(size "$work/$name-scan.ppm")" = "$picture" ] || fail "$name: scanimage scanned $(size "$work/$name-scan.ppm")"
    [ "$(streamons)" -eq 1 ] || fail "$name: scanimage's looks and scan started the stream $(streamons) times"
  fi
}
side_by_side mode_case "${modes[@]}"
# A size the camera lacks is answered with one it has, and said so.
ini=$(settings unoffered "format=mjpeg" "capture-size=1920x1080" "rate=60")
host - "$ini" acquire -o "$work/unoffered.ppm" >/dev/null 2>"$work/err" || fail "1920x1080: $(cat "$work/err")"
grep -qxF "qm5: $node: asked for mjpeg 1920 x 1080 at 60 fps, the camera delivers mjpeg 1366 x 768 at 30 fps" "$work/err" ||
  fail "1920x1080 was not answered in one line: $(cat "$work/err")"
[ "$(grep -c 'asked for' "$work/err")" -eq 1 ] || fail "the camera's answer was told more than once"

fi

if [ "$part" = warmup ]; then
# The first frames after each stream start are dark; a camera lets 3 pass unless told otherwise.
# At 5 frames a second the 3 dark ones last long enough for a capture that lets none pass, however slow the machine.
# SKIP (- for the default) | the lowest number saved | whether it is dark
skip_case() {
  local c=$1
  IFS='|' read -r skip lowest look <<<"$c"
  if [ "$skip" = - ]; then ini=$(settings skip-default rate=5); else ini=$(settings "skip-$skip" "skip=$skip" rate=5); fi
  host - "$ini" acquire -o "$work/skip.ppm" >/dev/null 2>"$work/err" || fail "skip=$skip: $(cat "$work/err")"
  [ "$(number "$work/skip.ppm")" -ge "$lowest" ] || fail "skip=$skip saved frame $(number "$work/skip.ppm")"
  if [ "$look" = dark ]; then [ "$(level "$work/skip.ppm")" -lt 60 ] || fail "skip=$skip: frame $(number "$work/skip.ppm") is not dark"
  else [ "$(level "$work/skip.ppm")" -gt 100 ] || fail "skip=$skip saved a dark frame, $(number "$work/skip.ppm")"; fi
  if [ -n "$with_scanimage" ]; then
    scan "$ini" --format=pnm -o "$work/skip-scan.ppm" 2>"$work/err" || fail "scanimage, skip=$skip: $(cat "$work/err")"
    [ "$(number "$work/skip-scan.ppm")" -ge "$lowest" ] || fail "scanimage, skip=$skip: frame $(number "$work/skip-scan.ppm")"
  fi
}
# The skips wait for frames side by side with the repeated captures below.
side_by_side skip_case "0|0|dark" "-|3|bright" "7|7|bright" &
skips=$!

# Repeated captures stream once: three in one qm5host run, an interval longer
# than the keep-open time between them, and three scans of scanimage's batch;
# each takes a newer frame than the one before, none of the dark ones.
ini=$(settings repeated keep-open=0.2)
host - "$ini" acquire --count 3 --every 0.5 -o "$work/repeated-%d.ppm" >/dev/null 2>"$work/err" ||
  fail "--count 3: $(cat "$work/err")"
[ "$(streamons)" -eq 1 ] || fail "--count 3 started the stream $(streamons) times"
repeated() {  # FILE...: the frames' numbers rise from at least 3
  local previous=2 n
  for file in "$@"; do
    n=$(number "$file")
    [ "$n" -gt "$previous" ] || return 1
    previous=$n
  done
}
repeated "$work"/repeated-{1,2,3}.ppm || fail "--count 3 saved frames $(for f in "$work"/repeated-?.ppm; do number "$f"; done)"
if [ -n "$with_scanimage" ]; then
  scan "$ini" --format=pnm --batch="$work/batch-%d.ppm" --batch-count=3 >/dev/null 2>"$work/err" ||
    fail "scanimage --batch-count=3: $(cat "$work/err")"
  [ "$(streamons)" -eq 1 ] || fail "scanimage --batch-count=3 started the stream $(streamons) times"
fi
wait "$skips" || exit 1

fi

if [ "$part" = names ]; then
# A stable name: a link named as udev names a camera by its id, in a folder of the test's own.
link=$work/v4l/by-id/usb-Vorrel_QM5_Test_Camera-video-index0
ln -s ../../video7 "$link"
host - "$(settings by-id)" acquire --source "$link" -o "$work/by-id.ppm" >/dev/null 2>"$work/err" ||
  fail "the by-id link: $(cat "$work/err")"
[ "$(number "$work/by-id.ppm")" -ge 3 ] || fail "the by-id link is not taken for a camera: frame $(number "$work/by-id.ppm")"
# A real node, where the test may make one (as root), is the camera as well as its stand-in path.
if mknod "$work/video9" c 81 9 2>/dev/null; then
  node=$work/video9 host - "$(settings real-node)" acquire --source "$work/video9" -o "$work/real-node.ppm" \
    >/dev/null 2>"$work/err" || fail "the real node: $(cat "$work/err")"
  [ "$(number "$work/real-node.ppm")" -ge 3 ] || fail "the real node: frame $(number "$work/real-node.ppm")"
fi
# Through SANE: a source line of qm5.conf naming the link is the administrator's camera; a client's own
# text naming the camera below a folder it may read files from is refused, and nothing is opened.
if [ -n "$with_scanimage" ]; then
  printf 'source "Desk" %s\nfree-text yes\nfolder %s\n' "$link" "$work" >"$work/config/qm5.conf"
  scan "$(settings sane-by-id)" --video-source Desk --format=pnm -o "$work/desk.ppm" 2>"$work/err" ||
    fail "scanimage from the source line naming the link: $(cat "$work/err")"
  [ "$(number "$work/desk.ppm")" -ge 3 ] || fail "scanimage's Desk is not taken for a camera: frame $(number "$work/desk.ppm")"
  printf '[mci]\nvorqm5=qm5\n' >"$work/pattern.ini"
  scan "$work/pattern.ini" --video-source-text "$node" --format=pnm -o "$work/text.ppm" 2>"$work/err" &&
    fail "scanimage opened the camera a client typed"
  grep -q "Invalid argument" "$work/err" || fail "the camera a client typed: $(cat "$work/err")"
  SANE_DEBUG_QM5=1 scan "$work/pattern.ini" --video-source-text "$node" -n 2>"$work/err"
  grep -qF "$node: a capture device or filter graph is offered only by a source line of qm5.conf" "$work/err" ||
    fail "the camera a client typed was not refused as a camera: $(grep video7 "$work/err")"
  ! grep -q ' open ' "$log" 2>/dev/null || fail "the camera a client typed was opened: $(cat "$log")"
  rm -f "$work/config/qm5.conf"
fi
# Other character devices stay refused, whatever their name.
ln -s /dev/null "$work/v4l/by-id/usb-Not_A_Camera-video-index0"
for other in /dev/null "$work/v4l/by-id/usb-Not_A_Camera-video-index0"; do
  host - "$(settings other)" acquire --source "$other" -o "$work/other.ppm" >/dev/null 2>"$work/err" &&
    fail "$other was opened as a camera"
  grep -q "^qm5: $other: not a" "$work/err" || fail "$other: $(cat "$work/err")"
done

fi

if [ "$part" = faults ]; then
# FAULT | SETTINGS (;) | STATUS | a line standard error holds ("" for none) | frames saved: even, before-N, or -
faults=(
  "busy||1|MCI Error. Cannot open $node: Device or resource busy|-"
  "busy||1|qm5: $node: Device or resource busy|-"
  "unplug=2||0|qm5: $node: No such device|before-2"
  "short|timeout=2|1|qm5: $node: no frame came within 2 s|-"
  "error|timeout=2|1|qm5: $node: no frame came within 2 s|-"
  "short|timeout=2;format=mjpeg|1|qm5: $node: no frame came within 2 s|-"
  "error|timeout=2;format=mjpeg|1|qm5: $node: no frame came within 2 s|-"
  "short=odd||||even"
  "error=odd||||even"
  "short=odd|format=mjpeg|||even"
  "error=odd|format=mjpeg|||even"
  "silent|timeout=2|1|qm5: $node: no frame came within 2 s|-"
)
fault_case() {
  local c=$1
  IFS='|' read -r fault options expected line saved <<<"$c"
  IFS=';' read -r -a asked <<<"$options"
  rm -f "$work/fault.ppm"
  host "$fault" "$(settings fault "${asked[@]}")" acquire -o "$work/fault.ppm" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq "${expected:-0}" ] || fail "$fault ($options): status $status: $(cat "$work/err")"
  [ -z "$line" ] || grep -qxF "$line" "$work/err" || fail "$fault ($options) did not say \"$line\": $(cat "$work/err")"
  case $saved in
  -) [ ! -e "$work/fault.ppm" ] || fail "$fault ($options) saved a frame" ;;
  even) [ $(($(number "$work/fault.ppm") % 2)) -eq 0 ] || fail "$fault ($options) saved frame $(number "$work/fault.ppm")" ;;
  # One of the frames sent before the camera went: which one the board last
  # holds depends on how far the reading got by then, on a loaded machine.
  before-*) [ "$(number "$work/fault.ppm")" -lt "${saved#before-}" ] || fail "$fault ($options) saved frame $(number "$work/fault.ppm")" ;;
  *) [ "$(number "$work/fault.ppm")" -eq "$saved" ] || fail "$fault ($options) saved frame $(number "$work/fault.ppm")" ;;
  esac
}
# The faults wait out their timeouts side by side with the signals below.
side_by_side fault_case "${faults[@]}" &
faults_run=$!

# A camera that sends nothing ends at once on SIGTERM or Ctrl-C.
signal_case() {
  local c=$1
  IFS='|' read -r signal expected <<<"$c"
  with_camera silent exec env LD_PRELOAD="$library" "$bin/qm5host" --settings "$(settings silent timeout=600)" acquire -o "$work/silent.ppm" \
    >/dev/null 2>"$work/err" &
  pid=$!
  sleep 1
  kill -"$signal" "$pid"
  ( sleep "$margin"; kill -KILL "$pid" 2>/dev/null ) &
  killer=$!
  wait "$pid"
  status=$?
  kill "$killer" 2>/dev/null
  wait "$killer" 2>/dev/null
  [ "$status" -ne 137 ] || fail "SIG$signal did not end the wait on a silent camera"
  [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status: $(cat "$work/err")"
  [ ! -e "$work/silent.ppm" ] || fail "SIG$signal left an image"
}
side_by_side signal_case "TERM|143" "INT|130"
wait "$faults_run" || exit 1
fi
echo "ok: the camera's $part"
