#!/usr/bin/env bash
# The CPU cost of an idle capture dialog with live video in a real window: runs
# qm5host acquire --window on an Xvfb server of its own, lets the dialog idle
# for a few seconds, reads the process's CPU time (all its threads) and then
# clicks OK. Further arguments go to qm5host acquire (e.g. --source CLIP).
# Usage: bench/window_idle.sh [BIN_DIR] [SECONDS] [ACQUIRE ARGUMENTS...]
set -euo pipefail
bin=${1:-build/default/bin}
idle=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
work=$(mktemp -d)
host_pid=
. "$(dirname "$0")/../tests/support/x_server.sh"
cleanup() {
  end_process "$host_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
start_x_server 1280 1024

# The screen of earlier runs, so their numbers compare, and OK where the click goes.
"$bin/qm5host" acquire --window --screen 1024x768 -o "$work/out.png" "$@" >/dev/null 2>&1 &
host_pid=$!
await_window "$host_pid"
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
