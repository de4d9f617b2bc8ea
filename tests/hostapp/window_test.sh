#!/usr/bin/env bash
# qm5host acquire --window on an Xvfb server of its own: a click on OK writes
# the frame (in a run of two, each dialog's), Escape and Ctrl-C cancel with
# result 1 and no file, also while every frame takes longer than its period to
# draw (then SIGTERM too). The keyboard
# as on Windows 3.1: Tab shows the focus and the default border on Cancel, Enter
# then cancels, Space presses the focused OK. A close request leaves the dialog
# and its video running; SIGTERM and SIGHUP end the run at once, cleanly. On an
# 800 x 600 screen the preview is the whole frame halved; a 4K clip's dialog,
# larger than an 800 x 600 desktop, is shown scaled to fit it and its OK clicked
# there. screen_probe reads the server's screen as a person sees it. Skipped
# (exit 77) only where no X server can be started.
# Usage: window_test.sh QM5HOST SCREEN_PROBE SCENARIO, one of the scenarios
# below (ctest runs each as a test of its own), or all of them in turn.
set -uo pipefail
host=$1
probe=$2
scenario=${3:-all}
work=$(mktemp -d)
host_pid=
. "$(dirname "$0")/../support/x_server.sh"
cleanup() {
  end_process "${sender_pid:-}"
  end_process "$host_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

desktop_w=1280
desktop_h=1024
# The module's temporary files go to the platform's folder in here, where the
# test can see that none is left.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
no_temporary_file() {
  [ -z "$(ls -A "$XDG_RUNTIME_DIR/win16" 2>/dev/null)" ] ||
    fail "$1: a temporary file was left: $(ls "$XDG_RUNTIME_DIR/win16")"
}
# Under the sanitizers: Xlib and SDL keep allocations for the life of the
# process, which LeakSanitizer would report; the headless tests check for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# In a window the screen takes the desktop's size, and the capture dialog of
# the board's 768 x 576 video (784 x 646 with its frame) is centred on it. From
# its corner: the video at 8, 8; Cancel at 402, 602 and OK at 593, 602, both
# 92 x 26, OK's centre at 638, 614. The window sits at the top-left, so screen
# and win16 coordinates are the same.
dialog_x=$(( (desktop_w - 784) / 2 ))
dialog_y=$(( (desktop_h - 646) / 2 ))
ok_x=$(( dialog_x + 638 ))
ok_y=$(( dialog_y + 614 ))
button_top=$(( dialog_y + 602 ))
cancel_left=$(( dialog_x + 402 ))
ok_left=$(( dialog_x + 593 ))
video_x=$(( dialog_x + 8 ))
video_y=$(( dialog_y + 8 ))

# Waits, while qm5host lives (up to ten seconds), for the dialog's first paint
# in its window: the button face's grey and the focus rectangle's dots on the
# focused button. The dialog comes up a moment after the window, later on a
# loaded machine; once it shows, it takes input.
await_dialog() {
  local size
  size=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  for _ in $(seq 100); do
    if "$probe" grab 0 0 $size "$work/first-paint.png" 2>/dev/null &&
      [ "$("$probe" count "$work/first-paint.png" c0c0c0)" -gt 0 ] &&
      [ "$("$probe" count "$work/first-paint.png" 3f3f3f)" -gt 0 ]; then
      return 0
    fi
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the dialog did not show in its window: $(cat "$work/err")"
}
# Starts qm5host with the settings in `settings` and the arguments in `args`,
# and waits for its window and the dialog in it. Sets window.
settings=()
start_host() {
  "$host" "${settings[@]}" "${args[@]}" >"$work/out" 2>"$work/err" &
  host_pid=$!
  await_window "$host_pid"
  await_dialog
}
# Waits up to $1 tenths of a second for qm5host to end; sets status.
await_end() {
  for _ in $(seq "$1"); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$host_pid" 2>/dev/null && fail "qm5host did not end within $(( $1 / 10 )) s: $(cat "$work/err")"
  wait "$host_pid"
  status=$?
  host_pid=
}
# Starts qm5host and acts on its window until it ends, up to ten tries a
# second apart. Sets status.
run_host() {
  start_host
  for _ in $(seq 10); do
    kill -0 "$host_pid" 2>/dev/null || break
    "$@" "$window"
    for _ in $(seq 10); do
      sleep 0.1
      kill -0 "$host_pid" 2>/dev/null || break
    done
  done
  if kill -0 "$host_pid" 2>/dev/null; then
    fail "qm5host did not end within a second of any of ten tries: $(cat "$work/err")"
  fi
  wait "$host_pid"
  status=$?
  host_pid=
}
run_with() {
  args=(acquire --window -o "$1")
  shift
  run_host "$@"
}

click_ok() { xdotool mousemove "$ok_x" "$ok_y" click 1; }
press_escape() { xdotool windowfocus "$1" key Escape; }

grab() { "$probe" grab "$@"; }
dots_on() { "$probe" count "$1" 3f3f3f; }

scenario_ok() {
  run_with "$work/out.png" click_ok
  [ "$status" -eq 0 ] || fail "OK: exit status $status: $(cat "$work/err")"
  grep -q "^result: 0$" "$work/out" || fail "OK: $(cat "$work/out")"
  [ -s "$work/out.png" ] || fail "OK: no image written"
  grep -q "^wrote .* (768 x 576)$" "$work/out" || fail "OK: not the board's frame: $(cat "$work/out")"
}

# Two captures of one run in the same window: each dialog's OK writes its file.
scenario_count() {
  args=(acquire --window --count 2 -o "$work/count-%d.png")
  run_host click_ok
  [ "$status" -eq 0 ] || fail "count: exit status $status: $(cat "$work/err")"
  [ -s "$work/count-1.png" ] && [ -s "$work/count-2.png" ] || fail "count: $(cat "$work/out")"
  grep -q "frame 2/2" "$work/err" || fail "count: the second capture is not named: $(cat "$work/err")"
}

# A clip plays in the dialog: the screen changes while it is up, and OK takes a
# frame of the clip's own size.
scenario_clip() {
  ffmpeg -v error -f lavfi -i testsrc2=size=768x576:rate=25 -t 3 -c:v libx264 -pix_fmt yuv420p "$work/clip.mkv" ||
    fail "clip: ffmpeg could not make it"
  # The screen is grabbed again until it changes, for up to five seconds.
  watch_then_ok() {
    grab 0 0 "$desktop_w" "$desktop_h" "$work/screen1.png"
    for _ in $(seq 50); do
      sleep 0.1
      grab 0 0 "$desktop_w" "$desktop_h" "$work/screen2.png"
      "$probe" differ "$work/screen1.png" "$work/screen2.png" && break
    done
    click_ok
  }
  args=(acquire --window --source "$work/clip.mkv" -o "$work/clip.png")
  run_host watch_then_ok
  [ "$status" -eq 0 ] || fail "clip: exit status $status: $(cat "$work/err")"
  grep -q "^wrote .* (768 x 576)$" "$work/out" || fail "clip: not the clip's frame: $(cat "$work/out")"
  "$probe" differ "$work/screen1.png" "$work/screen2.png" || fail "clip: the video in the dialog does not play"
}

# A clip of a width libswscale's vector code writes past the end of plays on
# a thread in the dialog and is captured whole; Enter presses OK, wherever the
# smaller dialog puts it.
scenario_narrow() {
  ffmpeg -v error -f lavfi -i testsrc2=size=426x240:rate=25 -t 2 -c:v libx264 -pix_fmt yuv420p "$work/narrow.mkv" ||
    fail "narrow clip: ffmpeg could not make it"
  press_enter() { xdotool windowfocus "$1" key Return; }
  args=(acquire --window --source "$work/narrow.mkv" -o "$work/narrow.png")
  run_host press_enter
  [ "$status" -eq 0 ] || fail "narrow clip: exit status $status: $(cat "$work/err")"
  grep -q "^wrote .* (426 x 240)$" "$work/out" || fail "narrow clip: not the clip's frame: $(cat "$work/out")"
}

scenario_escape() {
  run_with "$work/cancelled.png" press_escape
  [ "$status" -eq 1 ] || fail "Escape: exit status $status"
  grep -q "^result: 1$" "$work/out" || fail "Escape: $(cat "$work/out")"
  [ ! -e "$work/cancelled.png" ] || fail "Escape: an image was written"
  ls "$work" | grep -q "cancelled.png" && fail "Escape: a temporary file was left"
}

# Ctrl-C cancels the dialog as Cancel would, and the run ends cleanly, with 128 + SIGINT.
scenario_ctrl_c() {
  interrupt() { kill -INT "$host_pid"; }
  run_with "$work/interrupted.png" interrupt
  [ "$status" -eq 130 ] || fail "Ctrl-C: exit status $status: $(cat "$work/err")"
  grep -q "^result: 1$" "$work/out" || fail "Ctrl-C: $(cat "$work/out")"
  [ ! -e "$work/interrupted.png" ] || fail "Ctrl-C: an image was written"
}

# Frames that take longer than their period to draw keep the dialog's loop
# busy for good; input, the window's picture and signals still come first.
# Each try is followed by a second at most for the run to end.
scenario_slow_frames() {
  printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nframe-delay=60\n' >"$work/slow.ini"
  settings=(--settings "$work/slow.ini")
  run_with "$work/slow.png" click_ok
  [ "$status" -eq 0 ] || fail "slow frames, OK: exit status $status: $(cat "$work/err")"
  grep -q "^wrote .* (768 x 576)$" "$work/out" || fail "slow frames, OK: $(cat "$work/out")"
  run_with "$work/slow-cancelled.png" press_escape
  [ "$status" -eq 1 ] || fail "slow frames, Escape: exit status $status"
  [ ! -e "$work/slow-cancelled.png" ] || fail "slow frames, Escape: an image was written"
  terminate() { kill -TERM "$host_pid"; }
  run_with "$work/slow-terminated.png" terminate
  [ "$status" -eq 143 ] || fail "slow frames, SIGTERM: exit status $status: $(cat "$work/err")"
  grep -q "^result: 1$" "$work/out" || fail "slow frames, SIGTERM: $(cat "$work/out")"
  [ ! -e "$work/slow-terminated.png" ] || fail "slow frames, SIGTERM: an image was written"
  ls "$work" | grep -q "slow-.*png" && fail "slow frames: a temporary file was left"
  settings=()
}

# Ctrl-C also ends a capture from a live stream that has stalled: the sender
# stops while the dialog is up.
scenario_stalled_stream() {
  sender_pid=
  port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ffmpeg -v error -re -f lavfi -i testsrc2=size=768x576:rate=25 -c:v libx264 -g 10 -tune zerolatency \
    -f mpegts "udp://127.0.0.1:$port?pkt_size=1316" &
  sender_pid=$!
  # Once the sender is gone, the video is watched until it stands still.
  stall_then_interrupt() {
    if [ -n "$sender_pid" ]; then
      kill "$sender_pid"
      wait "$sender_pid" 2>/dev/null
      sender_pid=
      grab "$video_x" "$video_y" 768 576 "$work/stalling.png"
      for _ in $(seq 50); do
        sleep 0.2
        grab "$video_x" "$video_y" 768 576 "$work/stalled-now.png"
        "$probe" differ "$work/stalling.png" "$work/stalled-now.png" || break
        mv "$work/stalled-now.png" "$work/stalling.png"
      done
    fi
    kill -INT "$host_pid"
  }
  args=(acquire --window --source "udp://127.0.0.1:$port" -o "$work/stalled.png")
  run_host stall_then_interrupt
  [ "$status" -eq 130 ] || fail "stalled stream, Ctrl-C: exit status $status: $(cat "$work/err")"
  [ ! -e "$work/stalled.png" ] || fail "stalled stream, Ctrl-C: an image was written"
}

# The keyboard. At the start OK has the focus: the dotted rectangle (the face's
# grey inverted, 3f3f3f) is on it. Tab moves it to Cancel, which takes the
# default border (black at its 1, 1), and Enter then presses Cancel.
scenario_tab_enter() {
  args=(acquire --window -o "$work/tabbed.png")
  start_host
  grab "$cancel_left" "$button_top" 283 26 "$work/row-before.png"
  grab "$ok_left" "$button_top" 92 26 "$work/ok-before.png"
  xdotool windowfocus "$window" key Tab
  for _ in $(seq 20); do
    sleep 0.1
    grab "$cancel_left" "$button_top" 283 26 "$work/row-after.png"
    "$probe" differ "$work/row-before.png" "$work/row-after.png" && break
  done
  grab "$cancel_left" "$button_top" 92 26 "$work/cancel-after.png"
  grab "$ok_left" "$button_top" 92 26 "$work/ok-after.png"
  grab $(( cancel_left + 1 )) $(( button_top + 1 )) 1 1 "$work/cancel-corner.png"
  xdotool windowfocus "$window" key Return
  await_end 30
  "$probe" differ "$work/row-before.png" "$work/row-after.png" || fail "Tab: the buttons' pixels did not change"
  [ "$(dots_on "$work/ok-before.png")" -gt 0 ] || fail "no focus rectangle on OK at the start"
  [ "$(dots_on "$work/cancel-after.png")" -gt 0 ] || fail "Tab: no focus rectangle on Cancel"
  [ "$(dots_on "$work/ok-after.png")" -eq 0 ] || fail "Tab: the focus rectangle stayed on OK"
  [ "$("$probe" count "$work/cancel-corner.png" 000000)" -eq 1 ] || fail "Tab: Cancel has no default border"
  [ "$status" -eq 1 ] || fail "Tab, Enter: exit status $status: $(cat "$work/err")"
  grep -q "^result: 1$" "$work/out" || fail "Tab, Enter: $(cat "$work/out")"
  [ ! -e "$work/tabbed.png" ] || fail "Tab, Enter: an image was written"
  no_temporary_file "Tab, Enter"
}

# Space presses the focused OK: the frame is captured.
scenario_space() {
  args=(acquire --window -o "$work/space.png")
  start_host
  xdotool windowfocus "$window" key space
  await_end 30
  [ "$status" -eq 0 ] || fail "Space: exit status $status: $(cat "$work/err")"
  grep -q "^result: 0$" "$work/out" || fail "Space: $(cat "$work/out")"
  [ -s "$work/space.png" ] || fail "Space: no image written"
  no_temporary_file "Space"
}

# A close request, as a window manager's close button sends it, leaves the
# dialog open with its video live; Escape still ends it.
scenario_close_request() {
  args=(acquire --window -o "$work/closed.png")
  start_host
  "$probe" close "$window" || fail "the close request could not be sent"
  # Half a second for the request to be handled, then the video is watched
  # until it moves, for up to five seconds.
  sleep 0.5
  grab "$video_x" "$video_y" 768 576 "$work/video-1.png"
  for _ in $(seq 50); do
    sleep 0.1
    grab "$video_x" "$video_y" 768 576 "$work/video-2.png"
    "$probe" differ "$work/video-1.png" "$work/video-2.png" && break
  done
  kill -0 "$host_pid" 2>/dev/null || fail "the close request ended the run: $(cat "$work/err")"
  "$probe" differ "$work/video-1.png" "$work/video-2.png" || fail "after a close request the video stands still"
  xdotool windowfocus "$window" key Escape
  await_end 30
  [ "$status" -eq 1 ] || fail "close request, then Escape: exit status $status"
  no_temporary_file "close request"
}

# SIGTERM and SIGHUP end the run within a second as Cancel would.
scenario_signals() {
  for signal in TERM HUP; do
    args=(acquire --window -o "$work/signalled.png")
    start_host
    kill -"$signal" "$host_pid"
    await_end 10
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
    grep -q "^result: 1$" "$work/out" || fail "SIG$signal: $(cat "$work/out")"
    [ ! -e "$work/signalled.png" ] || fail "SIG$signal: an image was written"
    no_temporary_file "SIG$signal"
  done
}

# On an 800 x 600 screen the 768 x 576 frame does not fit: the dialog (400 x 412
# at 200, 94) shows the video at half size at 208, 102, the whole still frame
# halved, and OK still saves the frame itself.
scenario_half_size() {
  "$host" acquire -o "$work/still.png" >/dev/null 2>&1 || fail "no still frame to show"
  args=(acquire --window --screen 800x600 --source "$work/still.png" -o "$work/half.png")
  start_host
  grab 208 102 384 288 "$work/preview.png"
  xdotool windowfocus "$window" key Return
  await_end 30
  "$probe" halved "$work/still.png" "$work/preview.png" 2 >"$work/halved" ||
    fail "at half size the preview is not the frame halved: $(cat "$work/halved")"
  [ "$status" -eq 0 ] || fail "half size, OK: exit status $status: $(cat "$work/err")"
  "$probe" differ "$work/still.png" "$work/half.png"
  [ $? -eq 1 ] || fail "half size: the saved frame is not the source"
}

# The About box closes on a right click and on Enter.
scenario_about() {
  right_click() { xdotool mousemove $((desktop_w / 2)) $((desktop_h / 2)) click 3; }
  press_enter() { xdotool windowfocus "$1" key Return; }
  for close in right_click press_enter; do
    args=(about --window)
    run_host "$close"
    [ "$status" -eq 0 ] || fail "About box, $close: exit status $status: $(cat "$work/err")"
  done
}

# A 4K clip on an 800 x 600 desktop: even the half-size dialog (1936 x 1204
# with its frame) is larger than the desktop, so the screen grows to hold it,
# the dialog moves to its corner, and the window shows that screen scaled by
# 800 / 1936 to 800 x 497. In the half-size client area (1928 x 1196) OK, 92 x 26,
# stands at 1258, 1156, so its centre is at 1308, 1173 on the screen; it is
# clicked where the scaled picture shows it, and the frame saved is the clip's
# own size.
scenario_scaled_4k() {
  ffmpeg -v error -f lavfi -i testsrc2=size=3840x2160:rate=25 -frames:v 3 -c:v libx264 -preset ultrafast \
    -pix_fmt yuv420p "$work/4k.mkv" || fail "4K clip: ffmpeg could not make it"
  geometry=
  # A later try, while the frame is being written, may find the window gone.
  click_scaled_ok() {
    local size
    size=$(xdotool getwindowgeometry "$1" 2>/dev/null | grep -o '[0-9]*x[0-9]*$') && geometry=$size
    xdotool mousemove $(( 1308 * 800 / 1936 )) $(( 1173 * 800 / 1936 )) click 1
  }
  args=(acquire --window --source "$work/4k.mkv" -o "$work/4k.png")
  run_host click_scaled_ok
  [ "$status" -eq 0 ] || fail "4K clip: exit status $status: $(cat "$work/err")"
  grep -q "^wrote .* (3840 x 2160)$" "$work/out" || fail "4K clip: not the clip's frame: $(cat "$work/out")"
  [ "$geometry" = 800x497 ] || fail "4K clip: the window is $geometry, not 800x497"
}

# Without a display, or with one that does not answer (a loopback port no
# server listens on), the window cannot open: a clear message and status 1,
# not a dialog waiting unseen in no window at all.
scenario_no_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$host" acquire --window -o "$work/none.png" >/dev/null 2>"$work/err"
  [ $? -eq 1 ] || fail "no display: wrong exit status"
  grep -q "no display" "$work/err" || fail "no display: $(cat "$work/err")"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  DISPLAY=127.0.0.1:$((port - 6000)) timeout 30 env -u WAYLAND_DISPLAY "$host" acquire --window -o "$work/none.png" \
    >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "a display that does not answer: exit status $status: $(cat "$work/err")"
  grep -q "cannot open the display" "$work/err" || fail "a display that does not answer: $(cat "$work/err")"
  [ ! -e "$work/none.png" ] || fail "no display: an image was written"
}

scenarios=(ok count clip narrow escape ctrl_c slow_frames stalled_stream tab_enter space close_request signals
  half_size about scaled_4k no_display)
# Each scenario on a server of its own; the 4K clip's on an 800 x 600 desktop.
run_scenario() {
  case $1 in
  scaled_4k) start_x_server 800 600 ;;
  *) start_x_server "$desktop_w" "$desktop_h" ;;
  esac
  "scenario_$1"
  end_process "$xvfb_pid"
  xvfb_pid=
  echo "window scenario $1 works"
}
if [ "$scenario" = all ]; then
  for each in "${scenarios[@]}"; do run_scenario "$each"; done
elif [[ " ${scenarios[*]} " == *" $scenario "* ]]; then
  run_scenario "$scenario"
else
  fail "no scenario $scenario (one of: ${scenarios[*]}, or all)"
fi
