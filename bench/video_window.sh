#!/usr/bin/env bash
# The CPU cost of an idle capture dialog playing a 768 x 576, 25 fps H.264 clip
# in a real window (bench/window_idle.sh with the clip as the source), against
# `ffmpeg -i clip -f null -` decoding the same seconds of it, side by side in
# one run.
# Usage: bench/video_window.sh [BIN_DIR] [SECONDS]
set -euo pipefail
bin=${1:-build/default/bin}
idle=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc2=size=768x576:rate=25 -t $((idle + 4)) -c:v libx264 -pix_fmt yuv420p "$clip"

line=$("$(dirname "$0")/window_idle.sh" "$bin" "$idle" --source "$clip")
dialog=$(awk '{ print $4 }' <<<"$line")
wall=$(awk '{ print $8 }' <<<"$line")

# The same seconds of the clip, decoded as fast as ffmpeg goes.
read -r user system < <(/usr/bin/time -f "%U %S" ffmpeg -v error -ss 1 -t "$idle" -i "$clip" -f null - 2>&1 | tail -1)

awk -v d="$dialog" -v w="$wall" -v u="$user" -v y="$system" 'BEGIN {
  ffmpeg = u + y
  printf "capture dialog playing the clip: %.2f s CPU in %.2f s wall (%.1f%% of one core)\n", d, w, 100 * d / w
  printf "ffmpeg -f null decoding the same %.0f s: %.2f s CPU\n", w, ffmpeg
  printf "ratio: %.2f\n", (ffmpeg > 0 ? d / ffmpeg : 0)
}'
