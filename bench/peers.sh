#!/usr/bin/env bash
# The project against the peers a Linux user would pick instead, each pair in
# one interleaved hyperfine run (bench/pair.sh) of three rounds, on the same
# frame: 768 x 576 RGB for the SANE test backend, an 8192 x 8192 still for
# ImageMagick. Then the video grabs against the ffmpeg program
# (bench/video_grabs.sh: PAL to 8K H.264 files to PPM, PNG and through
# scanimage, their CPU time and peak memory, a UDP stream), the PNG size
# against libpng's default, the Google Benchmark ratios of the delivery, the
# peak memory of the largest frame, the live frame and the half-size preview
# in memcpys of the frame, and the window rows (window_idle.sh,
# video_window.sh) when an X server can be had. Every hyperfine run is bounded
# in time, and so is every window.
#   bench/peers.sh [BIN_DIR] [RUNS]     BIN_DIR: build/default/bin, RUNS: 10
# QM5_BENCH_VIDEO_SIZES="768x576 1920x1080" narrows the video grabs' sizes.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=${2:-10}
for tool in hyperfine scanimage python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps" >&2; exit 2; }
done
[[ -x "$bin/qm5host" && -e "$bin/libsane-qm5.so.1" ]] || { echo "no qm5host or libsane-qm5.so.1 in $bin" >&2; exit 2; }
# ImageMagick's own program, not whatever stands first in PATH under its name.
convert=/usr/bin/convert
[[ -x $convert ]] || convert=$(command -v convert) || { echo "convert is missing: run scripts/install-deps" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'qm5\ntest\n' > "$work/dll.conf"
# The temporary folder stays what the user has: the platform picks one of theirs.
export SANE_CONFIG_DIR="$work" LD_LIBRARY_PATH="$bin"

host="$bin/qm5host acquire"
# 160 mm x 120 mm at 122 dpi is 768 x 576 pixels in the test backend.
test_frame="scanimage -d test --mode Color --depth 8 --resolution 122 -x 160 -y 120"

. "$here/bench/pair.sh"

# An 8192 x 8192 PNG with something to deflate in every row.
python3 - "$work/still.png" <<'EOF'
import struct, sys, zlib
side = 8192
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
row = bytes((x * 7 + (x >> 5)) & 255 for x in range(side * 3))
deflate = zlib.compressobj(1)
parts = [deflate.compress(b"\0" + row[y * 3 % 600:] + row[:y * 3 % 600]) for y in range(side)]
parts.append(deflate.flush())
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
              chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b""))
EOF
$host -o "$work/frame.ppm" >/dev/null

# Fewer runs where one takes a second.
few_runs=$((runs < 5 ? runs : 5))
echo "frame 768 x 576 RGB, 3 rounds of $runs runs each (the 8192 x 8192 still: of $few_runs); $(nproc) cores"
# PNG at libpng's default level, its filter chosen for each row, on both sides.
pair "acquire --png-level 6 to PNG / scanimage -d test to PNG" 1.0 3 \
    "$host --png-level 6 -o $work/f.png" "$test_frame --format=png -o $work/t.png"
pair "acquire to PPM / scanimage -d test to PNM" 1.5 3 \
    "$host -o $work/f.ppm" "$test_frame --format=pnm -o $work/t.pnm" \
    "cat $work/frame.ppm" "/bin/true"
pair "scanimage -d qm5 / scanimage -d test, PNM" 1.5 3 \
    "scanimage -d qm5 --format=pnm -o $work/q.pnm" "$test_frame --format=pnm -o $work/t.pnm"
size_of() { head -c 64 "$1" | grep -a -v '^#' | sed -n 2p; }
for made in "$work/f.ppm" "$work/q.pnm"; do
    [[ "$(size_of "$made")" == "$(size_of "$work/t.pnm")" ]] ||
        echo "frame sizes differ: $(size_of "$made") in $made, $(size_of "$work/t.pnm") from the test backend" >&2
done
runs=$few_runs pair "8192 x 8192 still to PPM / convert" 1.0 3 \
    "$host --source $work/still.png -o $work/still.ppm" "$convert $work/still.png $work/convert.ppm"
cmp -s "$work/still.ppm" "$work/convert.ppm" || echo "the two 8192 x 8192 PPM files differ" >&2

# A frame of a video: files of four sizes and a stream, against the ffmpeg program.
if command -v ffmpeg >/dev/null; then
    # shellcheck disable=SC2086  # the sizes are words
    "$here/bench/video_grabs.sh" "$bin" "$few_runs" ${QM5_BENCH_VIDEO_SIZES:-} || echo "video_grabs.sh failed" >&2
else
    echo "ffmpeg is missing: the video grabs are left out (scripts/install-deps)" >&2
fi

# The fast default level against libpng's own default (level 6, every filter
# tried on every row), on the pattern's frame.
$host -o "$work/default.png" >/dev/null
$host --png-level 6 -o "$work/libpng.png" >/dev/null
awk -v a="$(stat -c %s "$work/default.png")" -v b="$(stat -c %s "$work/libpng.png")" 'BEGIN {
    printf "PNG of the pattern frame: %d bytes at the default level, %d at libpng'"'"'s default = %+.1f %% (goal at most +15 %%: %s)\n",
           a, b, 100 * (a - b) / b, a <= 1.15 * b ? "met" : "MISSED"
}'

# Google Benchmark: the medians of twelve repetitions at 768 x 576, those of
# the three benchmarks interleaved at random, so that a stretch of a busy
# machine falls on all of them alike.
"$bin/continue_bench" --benchmark_filter='/768/576' --benchmark_repetitions=12 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json > "$work/continue.json" 2>/dev/null
python3 - "$work/continue.json" <<'EOF'
import json, sys
median = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
          if b.get("aggregate_name") == "median"}
def show(name, a, b, goal):
    ratio = median[a] / median[b]
    print(f"{name}: {median[a] * 1e3:.0f} us / {median[b] * 1e3:.0f} us = {ratio:.2f} x "
          f"(goal at most {goal:g} x: {'met' if ratio <= goal else 'MISSED'})")
show("Continue loop / one read() (continue_bench)", "ContinueLoop", "ReadWhole", 2)
show("row placement / Continue loop (continue_bench)", "RowPlacement", "ContinueLoop", 1.5)
EOF

/usr/bin/time -v $host --source "$work/still.png" -o "$work/still.ppm" 2> "$work/time.txt" >/dev/null
awk '/Maximum resident/ { kb = $NF } END {
    perPixel = kb * 1024 / (8192 * 8192)
    printf "peak memory, 8192 x 8192 still to PPM: %.0f MiB = %.2f bytes per pixel (goal at most 7: %s)\n",
           kb / 1024, perPixel, perPixel <= 7 ? "met" : "MISSED"
}' "$work/time.txt"

# The live frame's cost, and the half-size preview's, in memcpys of the frame
# (timed in the same run); the preview also against a PAL frame's decoding.
if [[ -x "$bin/video_bench" ]]; then
    "$bin/video_bench" --benchmark_filter='^(LiveFrame|LiveVideoFrame.*|HalfSizeFrame/.*)$' --benchmark_format=json \
        > "$work/video.json" 2>/dev/null || echo "video_bench failed" >&2
    python3 - "$work/video.json" <<'EOF'
import json, sys
found = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
live = found["LiveFrame"]
print(f"one live PAL frame drawn (video_bench LiveFrame): {live['real_time']:.3f} ms = {live['memcpys']:.1f} memcpys "
      f"of the frame (goal at most 10: {'met' if live['memcpys'] <= 10 else 'MISSED'})")
decoding = next((b for n, b in found.items() if n.startswith("LiveVideoFrame")), None)
for name, b in found.items():
    if not name.startswith("HalfSizeFrame/"):
        continue
    line = f"half-size preview of {'x'.join(name.split('/')[1:])} (video_bench {name}): {b['real_time']:.3f} ms = {b['memcpys']:.1f} memcpys"
    if decoding and name == "HalfSizeFrame/768/576":
        ratio = b["cpu_time"] / decoding["cpu_time"]
        line += (f"; {ratio:.2f} x a PAL H.264 frame decoded, converted and drawn ({decoding['cpu_time']:.3f} ms CPU) "
                 f"(goal below 1: {'met' if ratio < 1 else 'MISSED'})")
    print(line)
EOF
fi
if [[ -x "$here/bench/window_idle.sh" ]] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    timeout 120 "$here/bench/window_idle.sh" "$bin" 3 || echo "window_idle.sh failed" >&2
    if command -v ffplay >/dev/null; then
        timeout 300 "$here/bench/video_window.sh" "$bin" 5 || echo "video_window.sh failed" >&2
    fi
fi
exit $((pair_failures > 0))
