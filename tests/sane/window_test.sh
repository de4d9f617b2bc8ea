#!/usr/bin/env bash
# scanimage with the capture dialog in a window (--dialog window) on an Xvfb
# server of its own: Ctrl-C reaches scanimage's own handler, whose sane_cancel
# closes the dialog as Cancel does; scanimage ends within a second saying the
# scan was cancelled, and no temporary file is left. Then window_io_test.py
# drives scans in non-blocking mode on the same server. Skipped (exit 77) only
# where no X server can be started.
# Usage: window_test.sh BIN_DIR
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
scan_pid=
. "$(dirname "$0")/../support/x_server.sh"
cleanup() {
  end_process "$scan_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

start_x_server 1280 1024
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

mkdir -p "$work/config" "$work/tmp" "$work/out"
echo qm5 >"$work/config/dll.conf"
cd "$work/out" || fail "no output folder"
SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" \
  scanimage -d qm5 --dialog window --format=png -o "$work/out/frame.png" 2>"$work/err" &
scan_pid=$!

await_window "$scan_pid"
# The dialog waits for a person: the module's temporary file is made, and the
# scan still runs.
for _ in $(seq 100); do
  [ -n "$(ls -A "$work/tmp")" ] && break
  kill -0 "$scan_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$(ls -A "$work/tmp")" ] || fail "the module made no temporary file while the dialog was up"
kill -0 "$scan_pid" 2>/dev/null || fail "scanimage ended without being asked: $(cat "$work/err")"

kill -INT "$scan_pid"
for _ in $(seq 10); do
  sleep 0.1
  kill -0 "$scan_pid" 2>/dev/null || break
done
kill -0 "$scan_pid" 2>/dev/null && fail "scanimage still runs a second after SIGINT: $(cat "$work/err")"
wait "$scan_pid"
status=$?
scan_pid=
[ "$status" -ne 0 ] || fail "a cancelled scan ended with status 0"
grep -q "received signal 2" "$work/err" || fail "scanimage's own handler did not see the signal: $(cat "$work/err")"
grep -q "sane_read: Operation was cancel" "$work/err" || fail "scanimage does not say the scan was cancelled: $(cat "$work/err")"
grep -v '^scanimage: ' "$work/err" && fail "the backend wrote to standard error"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left: $(ls "$work/tmp")"
# scanimage opens its output file before the scan; no frame may reach it.
[ ! -s "$work/out/frame.png" ] || fail "a cancelled scan wrote a frame"
[ "$(ls -A "$work/out" | grep -v '^frame.png$')" = "" ] || fail "files left beside the output: $(ls "$work/out")"
echo "Ctrl-C cancels a scan waiting in a window"

# A front end that keeps drawing: sane_start returns at once, reads wait on the descriptor.
SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" \
  /usr/bin/python3 "$here/window_io_test.py" || fail "a scan beside the front end"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left by the scans beside the front end: $(ls "$work/tmp")"
