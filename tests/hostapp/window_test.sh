#!/usr/bin/env bash
# qm5host acquire --window on an Xvfb server of its own: a click on OK writes
# the frame, Escape and Ctrl-C cancel with result 1 and no file, also while every
# frame takes longer than its period to draw (then SIGTERM too). Skipped (exit
# 77) only where no X server can be started.
# Usage: window_test.sh QM5HOST
set -uo pipefail
host=$1
work=$(mktemp -d)
xvfb_pid=
host_pid=
# Asks a process this script started to end, kills it if it has not within
# three seconds, and waits for it: a failing run leaves nothing behind.
end_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  end_process "$host_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/install-deps installs xvfb)"
command -v xdotool >/dev/null || skip "xdotool is not installed (scripts/install-deps installs it)"

# Xvfb picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "no X server could be started: $(tail -1 "$work/xvfb.log")"
export DISPLAY=:$(head -1 "$work/display")
# Under the sanitizers: Xlib and SDL keep allocations for the life of the
# process, which LeakSanitizer would report; the headless tests check for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The centre of OK in the capture dialog on the default 1024 x 768 screen; the
# window sits at the top-left, so screen and win16 coordinates are the same.
ok_x=758
ok_y=675

# Runs qm5host with the settings in `settings` and the arguments in `args` and
# acts on its window until it ends, up to ten tries a second apart (the dialog
# comes up a moment after the window, later on a loaded machine). Sets status.
settings=()
run_host() {
  "$host" "${settings[@]}" "${args[@]}" >"$work/out" 2>"$work/err" &
  host_pid=$!
  local window=
  for _ in $(seq 50); do
    window=$(xdotool search --name "QM5 Capture" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window appeared: $(cat "$work/err")"
  sleep 1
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

run_with "$work/out.png" click_ok
[ "$status" -eq 0 ] || fail "OK: exit status $status: $(cat "$work/err")"
grep -q "^result: 0$" "$work/out" || fail "OK: $(cat "$work/out")"
[ -s "$work/out.png" ] || fail "OK: no image written"
grep -q "^wrote .* (768 x 576)$" "$work/out" || fail "OK: not the board's frame: $(cat "$work/out")"

run_with "$work/cancelled.png" press_escape
[ "$status" -eq 1 ] || fail "Escape: exit status $status"
grep -q "^result: 1$" "$work/out" || fail "Escape: $(cat "$work/out")"
[ ! -e "$work/cancelled.png" ] || fail "Escape: an image was written"
ls "$work" | grep -q "cancelled.png" && fail "Escape: a temporary file was left"

# Ctrl-C cancels the dialog as Cancel would, and the run ends cleanly, with 128 + SIGINT.
interrupt() { kill -INT "$host_pid"; }
run_with "$work/interrupted.png" interrupt
[ "$status" -eq 130 ] || fail "Ctrl-C: exit status $status: $(cat "$work/err")"
grep -q "^result: 1$" "$work/out" || fail "Ctrl-C: $(cat "$work/out")"
[ ! -e "$work/interrupted.png" ] || fail "Ctrl-C: an image was written"

# Frames that take longer than their period to draw keep the dialog's loop
# busy for good; input, the window's picture and signals still come first.
# Each try is followed by a second at most for the run to end.
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nframe_delay_ms=60\n' >"$work/slow.ini"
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

# The About box closes on a right click and on Enter.
right_click() { xdotool mousemove 512 384 click 3; }
press_enter() { xdotool windowfocus "$1" key Return; }
for close in right_click press_enter; do
  args=(about --window)
  run_host "$close"
  [ "$status" -eq 0 ] || fail "About box, $close: exit status $status: $(cat "$work/err")"
done

# Without a display the window cannot open: a clear message and status 1.
env -u DISPLAY -u WAYLAND_DISPLAY "$host" acquire --window -o "$work/none.png" >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "no display: wrong exit status"
grep -q "no display" "$work/err" || fail "no display: $(cat "$work/err")"
echo "window runs work"
