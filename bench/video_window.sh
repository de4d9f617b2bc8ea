#!/usr/bin/env bash
# The CPU cost of a capture dialog playing a 1920 x 1080, 25 fps H.264 clip in a
# real window (bench/window_idle.sh with the clip as the source), at full size
# (a 2560 x 1600 screen) and in the half-size layout (1280 x 1024), against
# `ffmpeg -re -i clip -f null -` decoding the same seconds in real time, each
# process's CPU read over the same seconds; ffplay showing the clip at each
# size on an X screen of its own is printed beside it for reference (without
# a GPU it converts and scales on the CPU, as we do). The peers and the two
# dialogs take turns, round after round, and each is given by its median, since
# one run of the peer alone was seen to vary by a third on a shared machine.
# Goal: at most 1.3 times ffmpeg's CPU at both sizes. Every run is bounded in
# time.
# Usage: bench/video_window.sh [BIN_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-build/default/bin}
idle=${2:-5}
rounds=${3:-3}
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

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The dialog's CPU in the seconds window_idle.sh measures.
dialog_cpu() {
  local layout=$1 desktop line
  if [[ $layout == full ]]; then desktop=2560x1600; else desktop=1280x1024; fi
  line=$(QM5_BENCH_DESKTOP=$desktop timeout $((idle + 60)) "$here/bench/window_idle.sh" "$bin" "$idle" \
           --screen "$desktop" --source "$clip") || { echo "the $layout-size dialog failed" >&2; return 1; }
  awk '{ print $4 }' <<<"$line"
}

# ffplay at the dialog's size, on an X screen of its own.
ffplay_cpu() {
  local size=()
  [[ $1 == half ]] && size=(-x 960 -y 540)
  start_x_server 2560 1600
  ffplay -v error -an -loop 0 "${size[@]}" "$clip" </dev/null >/dev/null 2>&1 &
  peer_pid=$!
  cpu_of "$peer_pid" || echo 0
  peer_pid=
  end_process "$xvfb_pid"
  xvfb_pid=
}

: >"$work/ffmpeg"
for layout in full half; do : >"$work/dialog-$layout"; : >"$work/ffplay-$layout"; done
for _ in $(seq "$rounds"); do
  ffmpeg -v error -re -stream_loop -1 -i "$clip" -f null - </dev/null &
  peer_pid=$!
  cpu_of "$peer_pid" >>"$work/ffmpeg"
  echo >>"$work/ffmpeg"
  peer_pid=
  for layout in full half; do
    dialog_cpu "$layout" >>"$work/dialog-$layout" || exit 1
    ffplay_cpu "$layout" >>"$work/ffplay-$layout"
    echo >>"$work/ffplay-$layout"
  done
done

ffmpeg_cpu=$(median <"$work/ffmpeg")
for layout in full half; do
  awk -v d="$(median <"$work/dialog-$layout")" -v f="$ffmpeg_cpu" -v p="$(median <"$work/ffplay-$layout")" \
      -v l="$layout" -v s="$idle" -v r="$rounds" 'BEGIN {
    ratio = f > 0 ? d / f : 0
    printf "1080p clip playing in the %s-size dialog: %.2f s CPU in %d s = %.2f x ffmpeg -re -f null (%.2f s), medians of %d rounds (goal at most 1.3 x: %s); ffplay at that size %.2f s\n",
           l, d, s, ratio, f, r, ratio <= 1.3 ? "met" : "MISSED", p
  }'
done
