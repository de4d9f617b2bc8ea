#!/usr/bin/env bash
# The CPU cost of an idle capture dialog with live video in a real window: runs
# qm5host acquire --window on an Xvfb server of its own, lets the dialog idle
# for a few seconds, reads the process's CPU time (all its threads) and then
# presses OK by its key (Enter), whichever layout the dialog has. Further
# arguments go to qm5host acquire (e.g. --source CLIP, --screen WxH; the screen
# is 1024 x 768 unless they give one). QM5_BENCH_DESKTOP=WxH sets the X
# screen's size (1280x1024). Every wait is bounded: a dialog that does not
# appear within 10 s, or does not end within 20 s of the key, fails the run.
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
desktop=${QM5_BENCH_DESKTOP:-1280x1024}
start_x_server "${desktop%x*}" "${desktop#*x}"

screen=(--screen 1024x768)  # the screen of earlier runs, so their numbers compare
for argument in "$@"; do [[ $argument == --screen ]] && screen=(); done
"$bin/qm5host" acquire --window "${screen[@]}" -o "$work/out.png" "$@" >/dev/null 2>"$work/err" &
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
# OK is the default button: Enter presses it in either layout.
xdotool windowfocus "$window" key Return
for _ in $(seq 200); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$host_pid" 2>/dev/null; then
  echo "window_idle.sh: the dialog did not end within 20 s of Enter" >&2
  exit 1
fi
status=0
wait "$host_pid" || status=$?
host_pid=
[[ $status -eq 0 ]] || { echo "window_idle.sh: qm5host ended with status $status: $(cat "$work/err")" >&2; exit 1; }

awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v t="$ticks" 'BEGIN {
  cpu = (a - b) / t; wall = e - s
  printf "idle capture dialog: %.2f s CPU in %.2f s wall = %.1f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
