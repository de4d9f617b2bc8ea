#!/usr/bin/env bash
# The CPU cost of an idle capture dialog playing a 768 x 576, 25 fps H.264 clip
# in a real window, against `ffmpeg -i clip -f null -` decoding the same seconds
# of it, side by side in one run. Runs qm5host acquire --window --source CLIP on
# an Xvfb server of its own, reads the process's CPU time (all its threads)
# over the idle seconds, then clicks OK.
# Usage: bench/video_window.sh [BIN_DIR] [SECONDS]
set -euo pipefail
bin=${1:-build/default/bin}
idle=${2:-5}
work=$(mktemp -d)
xvfb_pid=
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc2=size=768x576:rate=25 -t $((idle + 4)) -c:v libx264 -pix_fmt yuv420p "$clip"

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "no X server could be started" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")

"$bin/qm5host" acquire --window --source "$clip" -o "$work/out.png" >/dev/null 2>&1 &
host_pid=$!
for _ in $(seq 50); do
  xdotool search --name "QM5 Capture" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1  # the dialog is up and the clip plays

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

# The same seconds of the clip, decoded as fast as ffmpeg goes.
read -r user system < <(/usr/bin/time -f "%U %S" ffmpeg -v error -ss 1 -t "$idle" -i "$clip" -f null - 2>&1 | tail -1)

awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v t="$ticks" -v u="$user" -v y="$system" 'BEGIN {
  dialog = (a - b) / t; wall = e - s; ffmpeg = u + y
  printf "capture dialog playing the clip: %.2f s CPU in %.2f s wall (%.1f%% of one core)\n", dialog, wall, 100 * dialog / wall
  printf "ffmpeg -f null decoding the same %.0f s: %.2f s CPU\n", wall, ffmpeg
  printf "ratio: %.2f\n", (ffmpeg > 0 ? dialog / ffmpeg : 0)
}'
