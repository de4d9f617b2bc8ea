#!/bin/bash
# qm5host waiting on a source that never gives a frame, or never as many as its skip lets pass: a filter graph that
# drops every frame (it never asks FFmpeg's interrupt callback), a TCP peer that
# takes the connection and says nothing, a UDP port nobody sends to. The
# settings' timeout ends the whole acquisition, however often the module opens
# the board, and Ctrl-C ends it at once. Each run must have ended within its
# timeout and MARGIN seconds (2; more under the sanitizers, whose start-up alone
# takes a second on a loaded machine), or it is killed and fails. A signal is
# sent once the run waits for its source: when its open's thread has started.
# Usage: source_waiting_test.sh QM5HOST [MARGIN [CASE]], CASE one of the names
# below (ctest runs each as a test of its own), or all of them in turn.
set -u
host=$1
margin=${2:-2}
only=${3:-all}
work=$(mktemp -d /tmp/qm5-waiting-XXXXXX)
peer=
cleanup() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tcp_port=
if [ "$only" = all ] || [[ $only == tcp-* ]]; then
  python3 "$(dirname "$0")/../support/silent_peer.py" >"$work/port" &
  peer=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  tcp_port=$(cat "$work/port")
  [ -n "$tcp_port" ] || fail "the silent peer did not start"
fi
udp_port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

settings() {  # TIMEOUT [OPTION]: a settings file of the board with that timeout (and option)
  printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=%s\n%s\n' "$1" "${2:-}" >"$work/timeout-$1.ini"
  echo "$work/timeout-$1.ini"
}

# NAME | SOURCE | TIMEOUT | SIGNAL once waiting, or - | STATUS | a line standard error must hold | a setting
# A live source that gives frames, but never as many as its skip lets pass, is waited for as one that gives none.
cases=(
  "skipped-timeout|lavfi:testsrc2=s=64x64:r=25|2|-|1|qm5: lavfi:testsrc2=s=64x64:r=25: no frame came within 2 s|skip=100000"
  "skipped-int|lavfi:testsrc2=s=64x64:r=25|600|INT|130|qm5host: SIGINT ended the run; no image written|skip=100000"
  "dropped-timeout|lavfi:testsrc2=s=64x64,select=0|1|-|1|qm5: lavfi:testsrc2=s=64x64,select=0: no frame came within 1 s"
  "dropped-int|lavfi:testsrc2=s=64x64,select=0|600|INT|130|qm5host: SIGINT ended the run; no image written"
  "dropped-term|lavfi:testsrc2=s=64x64,select=0|600|TERM|143|qm5host: SIGTERM ended the run; no image written"
  "tcp-timeout|tcp://127.0.0.1:$tcp_port|3|-|1|qm5: tcp://127.0.0.1:$tcp_port: no frame came within 3 s"
  "tcp-int|tcp://127.0.0.1:$tcp_port|600|INT|130|qm5host: SIGINT ended the run; no image written"
  "udp-timeout|udp://127.0.0.1:$udp_port|3|-|1|qm5: udp://127.0.0.1:$udp_port: no frame came within 3 s"
)
# Waits, while the run lives (up to ten seconds), until it catches SIGNAL and
# has a thread besides its main one: the open of its source has begun.
await_waiting() {
  local bit=$((1 << ($(kill -l "$2") - 1))) caught
  for _ in $(seq 200); do
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 0
    if [ -n "$caught" ] && (( 16#$caught & bit )) && [ "$(ls "/proc/$1/task" | wc -l)" -gt 1 ]; then return 0; fi
    sleep 0.05
  done
}
ran=0
for c in "${cases[@]}"; do
  IFS='|' read -r name source timeout signal expected line option <<<"$c"
  [ "$only" = all ] || [ "$only" = "$name" ] || continue
  ran=$((ran + 1))
  err=$work/err
  if [ "$signal" = - ]; then
    timeout -s KILL $((timeout + margin)) "$host" --settings "$(settings "$timeout" "$option")" acquire --source "$source" \
      -o "$work/frame.png" >/dev/null 2>"$err"
    status=$?
  else
    "$host" --settings "$(settings "$timeout" "$option")" acquire --source "$source" -o "$work/frame.png" >/dev/null 2>"$err" &
    pid=$!
    await_waiting "$pid" "$signal"
    kill -"$signal" "$pid"
    # Away from the test's output, which ctest would otherwise wait to close.
    ( sleep "$margin"; kill -KILL "$pid" 2>/dev/null ) >/dev/null 2>&1 &
    killer=$!
    wait "$pid"
    status=$?
    kill "$killer" 2>/dev/null
    wait "$killer" 2>/dev/null
  fi
  [ "$status" -ne 137 ] || fail "$source (timeout=$timeout, signal $signal) did not end and was killed"
  [ "$status" -eq "$expected" ] || fail "$source (timeout=$timeout, signal $signal): status $status: $(cat "$err")"
  grep -qxF "$line" "$err" || fail "$source (timeout=$timeout, signal $signal) did not say \"$line\": $(cat "$err")"
  [ ! -e "$work/frame.png" ] || fail "$source (timeout=$timeout, signal $signal) left an image"
done
[ "$ran" -gt 0 ] || fail "no case $only"
echo "ok: $ran of the sources that never give a frame ended by their timeout or a signal"
