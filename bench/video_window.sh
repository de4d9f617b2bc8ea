#!/usr/bin/env bash
# The CPU cost of a capture dialog playing a 1920 x 1080, 25 fps H.264 clip in a
# real window (bench/window_idle.sh with the clip as the source), at full size
# (a 2560 x 1600 screen) and in the half-size layout (1280 x 1024), against
# `ffmpeg -re -i clip -f null -` decoding the same seconds in real time, each
# process's CPU read over the same seconds; ffplay showing the clip at each
# size on an X screen of its own is printed beside it for reference (without
# a GPU it converts and scales on the CPU, as we do). Goal: at most 1.3 times
# ffmpeg's CPU at both sizes. Every run is bounded in time.
# Usage: bench/video_window.sh [BIN_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-build/default/bin}
idle=${2:-5}
work=$(mktemp -d)
peer_pid=
. "$here/tests/support/x_server.sh"
cleanup() {
  end_process "$peer_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

clips=${XDG_CACHE_HOME:-$HOME/.cache}/qm5capture-bench
clip=$clips/clip1920x1080.mp4
if [[ ! -s $clip ]]; then
  mkdir -p "$clips"
  ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 10 -c:v libx264 -pix_fmt yuv420p -threads 4 \
    -f mp4 -y "$clip.part" && mv "$clip.part" "$clip"
fi

ticks=$(getconf CLK_TCK)
# CPU seconds PID spends in SECONDS, from a second after it started; then it
# is ended, which bounds the run of each peer.
cpu_of() {
  local pid=$1 before after
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "the peer ended early" >&2; return 1; }
  before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep "$idle"
  after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  end_process "$pid"
  awk -v b="$before" -v a="$after" -v t="$ticks" 'BEGIN { printf "%.2f", (a - b) / t }'
}

# The peers first, on an X screen of their own, each bounded by timeout.
start_x_server 2560 1600
ffmpeg -v error -re -stream_loop -1 -i "$clip" -f null - </dev/null &
peer_pid=$!
ffmpeg_cpu=$(cpu_of "$peer_pid")
peer_pid=
declare -A ffplay_cpu
for layout in full half; do
  size=(); [[ $layout == half ]] && size=(-x 960 -y 540)
  ffplay -v error -an -loop 0 "${size[@]}" "$clip" </dev/null >/dev/null 2>&1 &
  peer_pid=$!
  ffplay_cpu[$layout]=$(cpu_of "$peer_pid" || echo 0)
  peer_pid=
done
end_process "$xvfb_pid"
xvfb_pid=

for layout in full half; do
  if [[ $layout == full ]]; then desktop=2560x1600; else desktop=1280x1024; fi
  line=$(QM5_BENCH_DESKTOP=$desktop timeout $((idle + 60)) "$here/bench/window_idle.sh" "$bin" "$idle" \
           --screen "$desktop" --source "$clip") || { echo "the $layout-size dialog failed" >&2; exit 1; }
  dialog=$(awk '{ print $4 }' <<<"$line")
  wall=$(awk '{ print $8 }' <<<"$line")
  awk -v d="$dialog" -v w="$wall" -v f="$ffmpeg_cpu" -v p="${ffplay_cpu[$layout]}" -v l="$layout" -v s="$idle" 'BEGIN {
    ratio = f > 0 ? d / f : 0
    printf "1080p clip playing in the %s-size dialog: %.2f s CPU in %.2f s = %.2f x ffmpeg -re -f null (%.2f s) (goal at most 1.3 x: %s); ffplay at that size %.2f s\n",
           l, d, w, ratio, f, ratio <= 1.3 ? "met" : "MISSED", p
  }'
done
