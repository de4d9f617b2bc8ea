# Sourced by the window tests and benches (also under set -e): ending what a test started for sure, and an Xvfb
# server of the test's own. The sourcing script sets `work` (its scratch folder)
# before it calls start_x_server.

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

# Asks a process this script started to end, kills it if it has not within
# three seconds, and waits for it: a failing run leaves nothing behind.
end_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# start_x_server WIDTH HEIGHT: an Xvfb screen of that size on a display number
# Xvfb picks itself (so tests running side by side never meet), exported as
# DISPLAY; sets xvfb_pid. Skips the test (77) where none can be started.
# With -nopn Xvfb takes only a number all of whose sockets it could make: by
# default it settles for the socket file alone while a server still ending
# holds the abstract socket of that number, which clients try first, so that
# the window would open on the other server, or on none. With -noreset it
# stays up as it is when its last client leaves: a reset, as each probe of a
# test (xdotool, xwininfo) disconnects, drops a client still connecting, and
# the window never opens.
xvfb_pid=
start_x_server() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/install-deps installs xvfb)"
  command -v xdotool >/dev/null || skip "xdotool is not installed (scripts/install-deps installs it)"
  Xvfb -displayfd 5 -nopn -noreset -screen 0 "$1x$2x24" -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || skip "no X server could be started: $(tail -1 "$work/xvfb.log")"
  export DISPLAY=:$(head -1 "$work/display")
  unset WAYLAND_DISPLAY
}

# await_window PID: waits, while PID lives, for the win16 screen's desktop window
# (up to ten seconds) and sets window to its X id; fails the test without one.
await_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "QM5 Capture" 2>/dev/null | head -1) || true
    [ -n "$window" ] && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window appeared: $(cat "$work/err" 2>/dev/null)"
}
