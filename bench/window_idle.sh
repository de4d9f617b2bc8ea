#!/usr/bin/env bash
# The CPU cost of an idle capture dialog with live video in a real window: runs
# qm5host acquire --window on an Xvfb server of its own, lets the dialog idle
# for a few seconds, reads the process's CPU time and then clicks OK.
# Usage: bench/window_idle.sh [BIN_DIR] [SECONDS]
set -euo pipefail
bin=${1:-build/default/bin}
idle=${2:-3}
work=$(mktemp -d)
xvfb_pid=
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "no X server could be started" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")

# The screen of earlier runs, so their numbers compare, and OK where the click goes.
"$bin/qm5host" acquire --window --screen 1024x768 -o "$work/out.png" >/dev/null 2>&1 &
host_pid=$!
for _ in $(seq 50); do
  xdotool search --name "QM5 Capture" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1  # the dialog is up and the video runs

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$host_pid/stat"; }
before=$(cpu)
start=$(date +%s.%N)
sleep "$idle"
after=$(cpu)
end=$(date +%s.%N)
xdotool mousemove 758 675 click 1
wait "$host_pid" || true
host_pid=

awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v t="$ticks" 'BEGIN {
  cpu = (a - b) / t; wall = e - s
  printf "idle capture dialog: %.2f s CPU in %.2f s wall = %.1f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
