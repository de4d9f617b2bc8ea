#!/usr/bin/env bash
# Peak memory of a capture from a video made to cost a decoder far more memory
# than its size on the disk, against ffmpeg taking the first frame of the same
# file on one thread: 50 black 8192 x 8192 H.264 frames, the same as VP9, and
# an MPEG-TS whose frames grow from 320 x 240 to 12000 x 12000 after its
# start (past the largest frame the board takes). The goal is a capture within
# 1.5 times ffmpeg's peak; a bomb that misses it is marked.
# Usage: bench/bombs.sh [BIN_DIR]
set -euo pipefail
bin=${1:-build/default/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
goal=1.5

ffmpeg -v error -f lavfi -i color=black:s=8192x8192:r=25 -frames:v 50 -c:v libx264 -preset ultrafast \
  "$work/h264.mkv"
ffmpeg -v error -f lavfi -i color=black:s=8192x8192:r=25 -frames:v 5 -c:v libvpx-vp9 -deadline realtime \
  -cpu-used 8 "$work/vp9.webm"
# The huge frames come 80 ms in, before the capture at 200 ms.
ffmpeg -v error -f lavfi -i color=black:s=320x240:r=25 -frames:v 2 -c:v libx264 -preset ultrafast \
  -f mpegts "$work/small.ts"
ffmpeg -v error -f lavfi -i color=black:s=12000x12000:r=25 -frames:v 2 -c:v libx264 -preset ultrafast \
  -output_ts_offset 0.08 -f mpegts "$work/huge.ts"
cat "$work/small.ts" "$work/huge.ts" >"$work/switch.ts"

# Peak resident kilobytes of a command, whatever its exit status.
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >"$work/out" 2>&1 || true
  tail -1 "$work/peak"
}

missed=0
printf '%-10s %9s %12s %12s %7s  %s\n' bomb bytes "ffmpeg KB" "capture KB" ratio "capture's last line"
for bomb in h264.mkv vp9.webm switch.ts; do
  file=$work/$bomb
  ffmpeg_kb=$(peak ffmpeg -v error -y -threads 1 -i "$file" -frames:v 1 "$work/frame.ppm")
  # The decoder's frame threads and the capture's own copies of the frame
  # both count: the whole acquisition, dialog and image file included.
  capture_kb=$(peak "$bin/qm5host" acquire --source "$file" -o "$work/capture.png")
  last=$(grep -v '^ *$' "$work/out" | tail -1)
  ratio=$(awk -v c="$capture_kb" -v f="$ffmpeg_kb" 'BEGIN { printf "%.2f", c / f }')
  mark=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g ? "" : "  MISSED") }')
  [ -z "$mark" ] || missed=1
  printf '%-10s %9d %12d %12d %7s  %s%s\n' "$bomb" "$(stat -c %s "$file")" "$ffmpeg_kb" "$capture_kb" "$ratio" \
    "$last" "$mark"
done
echo "goal: a capture's peak at most ${goal} x ffmpeg's"
exit "$missed"
