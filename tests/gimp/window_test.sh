#!/usr/bin/env bash
# An interactive call of the plug-in from GIMP 2.10 on an Xvfb server of its
# own: the capture dialog appears in a desktop window; Enter presses OK and the
# new image holds the frame, pixel for pixel; Escape cancels, and the call
# leaves no image. Skipped (exit 77) only where no X server can be started.
# Usage: window_test.sh BIN_DIR GIMP_PLUG_IN_FOLDER
set -uo pipefail
bin=$(cd "$1" && pwd)
plug_ins=$(cd "$2" && pwd)
work=$(mktemp -d)
gimp_pid=
. "$(dirname "$0")/../support/x_server.sh"
. "$(dirname "$0")/gimp_profile.sh"
cleanup() {
  end_process "$gimp_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
start_x_server 1024 768
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
use_gimp_profile "$plug_ins"
procedure=plug-in-qm5capture-qm5capt
cd "$work" || fail "no work folder"

ffmpeg -v error -f lavfi -i "testsrc2=size=320x240,scale=427:239" -frames:v 1 -pix_fmt rgb24 "$work/still.png" ||
  fail "ffmpeg made no still"
gimp-console-2.10 -i -d -f -b "(let* ((image (car ($procedure 0 \"$work/still.png\" \"\")))) $(save_png image "$work/ok.png"))" \
  -b "($procedure 0 \"$work/still.png\" \"\")" \
  -b '(gimp-message (string-append "images: " (number->string (car (gimp-image-list)))))' \
  -b '(gimp-quit 0)' >"$work/err" 2>&1 &
gimp_pid=$!

# libgimp takes the user's locale, in which SDL names the window in UTF-8,
# which xdotool's search by name does not read: the window is found by its class.
await_plug_in_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --class qm5capture 2>/dev/null | head -1) || true
    [ -n "$window" ] && return 0
    kill -0 "$gimp_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window appeared: $(cat "$work/err")"
}

# The dialog of one call: KEY to its window, then the call's plug-in ends.
answer_dialog() {
  local plug_in
  await_plug_in_window
  plug_in=$(pgrep -P "$gimp_pid" -x qm5capture) || fail "no plug-in process beside the window"
  # The dialog waits for a person: it is still there a moment later.
  sleep 0.5
  xdotool search --class qm5capture >/dev/null 2>&1 || fail "the dialog went away by itself: $(cat "$work/err")"
  xdotool windowfocus "$window" key "$1"
  for _ in $(seq 100); do
    kill -0 "$plug_in" 2>/dev/null || return 0
    sleep 0.05
  done
  fail "the plug-in still runs 5 s after $1: $(cat "$work/err")"
}
answer_dialog Return
answer_dialog Escape
for _ in $(seq 100); do
  kill -0 "$gimp_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$gimp_pid" 2>/dev/null && fail "GIMP did not end: $(cat "$work/err")"
wait "$gimp_pid"
gimp_pid=

"$bin/qm5host" acquire --source "$work/still.png" -o "$work/host.png" >/dev/null 2>"$work/host.err" ||
  fail "qm5host acquire failed: $(cat "$work/host.err")"
[ -s "$work/ok.png" ] || fail "OK gave GIMP no image: $(cat "$work/err")"
differing=$(compare -metric AE "$work/host.png" "$work/ok.png" null: 2>&1)
[ "$differing" = 0 ] || fail "the image OK gave differs from the still in $differing pixels"
grep -q "images: 1$" "$work/err" || fail "Cancel left an image, or OK none: $(cat "$work/err")"
[ -z "$(ls -A "$XDG_RUNTIME_DIR/win16" 2>/dev/null)" ] || fail "temporary files left: $(ls "$XDG_RUNTIME_DIR/win16")"
echo "OK in the window gave GIMP the frame; Cancel gave it nothing"
