#!/usr/bin/env bash
# The project against the peers a Linux user would pick instead, each pair in
# one hyperfine run (of three rounds for the small frame), on the same frame:
# 768 x 576 RGB for the SANE test backend, an 8192 x 8192 still for ImageMagick. Prints each ratio with its goal, then
# the Google Benchmark ratios of the delivery and the peak memory of the
# largest frame; a frame of a 1080p and of a 4K H.264 file against the ffmpeg
# program. The painting rows (video_bench, window_idle.sh) follow when
# their programs are there.
#   bench/peers.sh [BIN_DIR] [RUNS]     BIN_DIR: build/default/bin, RUNS: 10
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

# pair NAME GOAL ROUNDS COMMAND PEER [REFERENCE...]: one hyperfine run of them
# all, the list given ROUNDS times over, so that a busy stretch of this shared
# machine falls on both sides; the ratio is the command's mean over the peer's,
# of all its rounds together.
pair() {
    local name=$1 goal=$2 rounds=$3
    shift 3
    local listed=() round
    for ((round = 0; round < rounds; ++round)); do listed+=("$@"); done
    hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/pair.json" "${listed[@]}" >/dev/null 2>&1 ||
        { echo "$name: a command failed; run it by hand: $1" >&2; return 1; }
    python3 - "$name" "$goal" "$#" "$work/pair.json" <<'EOF'
import json, statistics, sys
name, goal, count, path = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
results = json.load(open(path))["results"]
means = [statistics.fmean([t for r in results[i::count] for t in r["times"]]) for i in range(count)]
ours, peer = means[0], means[1]
extra = "".join(f", {r['command'].split()[0].rsplit('/', 1)[-1]} {m * 1e3:.1f} ms"
                for r, m in zip(results[2:count], means[2:]))
ratio = ours / peer
print(f"{name}: {ours * 1e3:.1f} ms / {peer * 1e3:.1f} ms = {ratio:.2f} x "
      f"(goal at most {goal:g} x: {'met' if ratio <= goal else 'MISSED'}){extra}")
EOF
}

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

echo "frame 768 x 576 RGB, 3 rounds of $runs runs each (the 8192 x 8192 still: one); $(nproc) cores"
pair "acquire to PNG / scanimage -d test to PNG" 1.0 3 \
    "$host -o $work/f.png" "$test_frame --format=png -o $work/t.png"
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
pair "8192 x 8192 still to PPM / convert" 1.0 1 \
    "$host --source $work/still.png -o $work/still.ppm" "$convert $work/still.png $work/convert.ppm"
cmp -s "$work/still.ppm" "$work/convert.ppm" || echo "the two 8192 x 8192 PPM files differ" >&2

# A frame of a video file: the capture (the frame a player shows 0.2 s in)
# against the ffmpeg program seeking there and writing that frame, PPM both,
# on 10 s H.264 clips of FFmpeg's testsrc2 made once here; fewer runs, since a
# 4K grab takes half a second.
if command -v ffmpeg >/dev/null; then
    video_runs=$((runs < 5 ? runs : 5))
    for size in 1920x1080 3840x2160; do
        ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -t 10 -c:v libx264 -pix_fmt yuv420p "$work/clip$size.mp4"
        runs=$video_runs pair "video $size H.264 frame to PPM / ffmpeg -ss 0.2 -frames:v 1 to PPM" 0.9 2 \
            "$host --source $work/clip$size.mp4 -o $work/v.ppm" \
            "ffmpeg -v error -ss 0.2 -i $work/clip$size.mp4 -frames:v 1 -y $work/ffmpeg.ppm"
    done
else
    echo "ffmpeg is missing: the video pairs are left out (scripts/install-deps)" >&2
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

if [[ -x "$bin/video_bench" ]]; then
    "$bin/video_bench" --benchmark_filter='^LiveFrame$' 2>/dev/null | awk '/^LiveFrame/ {
        print "one live PAL frame drawn (video_bench LiveFrame): " $2 " " $3 " (goal at most 10 x a memcpy of the frame)" }'
fi
if [[ -x "$here/bench/window_idle.sh" ]] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    "$here/bench/window_idle.sh" "$bin" 3 || echo "window_idle.sh failed" >&2
fi
