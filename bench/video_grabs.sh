#!/usr/bin/env bash
# A frame of a video against the ffmpeg program grabbing the same frame: the
# capture (the frame a player shows 0.2 s in) of 10 s H.264 clips of FFmpeg's
# testsrc2 at each size, by qm5host to PPM and to PNG and by scanimage -d qm5
# to PNM, each against `ffmpeg -ss 0.2 -frames:v 1` writing the same format
# (PNG at the same zlib level and row filter on both sides), in one
# interleaved hyperfine run of two rounds; the CPU time of the PPM pair and
# the peak memory of each PPM grab against ffmpeg's with its default threads.
# Then a UDP MPEG-TS stream's time to a saved frame, by qm5host and through
# SANE, against ffmpeg with the same probing.
#   bench/video_grabs.sh [BIN_DIR] [RUNS] [SIZE...]
#     BIN_DIR: build/default/bin, RUNS: 5 (10 for the stream), SIZE: 768x576 1920x1080 3840x2160 7680x4320
# The clips are made once and kept in $XDG_CACHE_HOME/qm5capture-bench (or
# ~/.cache/qm5capture-bench); the 8K one takes a minute or two to encode.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=${2:-5}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
((${#sizes[@]})) || sizes=(768x576 1920x1080 3840x2160 7680x4320)
for tool in hyperfine scanimage ffmpeg python3 timeout /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps" >&2; exit 2; }
done
[[ -x "$bin/qm5host" && -e "$bin/libsane-qm5.so.1" ]] || { echo "no qm5host or libsane-qm5.so.1 in $bin" >&2; exit 2; }

work=$(mktemp -d)
sender=
cleanup() {
    [[ -z $sender ]] || { kill "$sender" 2>/dev/null; wait "$sender" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
. "$here/bench/pair.sh"
printf 'qm5\n' > "$work/dll.conf"
export SANE_CONFIG_DIR="$work" LD_LIBRARY_PATH="$bin"
clips=${XDG_CACHE_HOME:-$HOME/.cache}/qm5capture-bench
mkdir -p "$clips"

host="$bin/qm5host acquire"
grab="ffmpeg -v error -y -ss 0.2"
# The settings that name a source for scanimage, whose options offer no path.
settings_for() {
    printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nsource=%s\ntimeout=20\n' "$1" > "$work/$2.ini"
    echo "$work/$2.ini"
}
# The most resident memory of one run of a command, in KiB.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 || true; }

echo "video grabs: $runs runs of each command in two interleaved rounds; $(nproc) cores"
for size in "${sizes[@]}"; do
    clip=$clips/clip$size.mp4
    if [[ ! -s $clip ]]; then
        ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -t 10 -c:v libx264 -pix_fmt yuv420p -threads 4 -f mp4 \
            -y "$clip.part" && mv "$clip.part" "$clip"
    fi
    ini=$(settings_for "$clip" "clip$size")
    cpu_goal=1.0 pair "$size H.264 frame to PPM / ffmpeg to PPM" 0.9 2 \
        "$host --source $clip -o $work/v.ppm" "$grab -i $clip -frames:v 1 $work/ffmpeg.ppm"
    # qm5host's PNG: zlib level 4, each row filtered by the one above.
    pair "$size H.264 frame to PNG / ffmpeg to PNG, level 4, Up filter both" 1.0 2 \
        "$host --source $clip -o $work/v.png" \
        "$grab -i $clip -frames:v 1 -compression_level 4 -pred up $work/ffmpeg.png"
    QM5_SETTINGS=$ini pair "$size H.264 frame, scanimage -d qm5 to PNM / ffmpeg to PPM" 1.0 2 \
        "scanimage -d qm5 --format=pnm -o $work/s.pnm" "$grab -i $clip -frames:v 1 $work/ffmpeg.ppm"
    ours=$(peak_kib $host --source "$clip" -o "$work/v.ppm") theirs=$(peak_kib $grab -i "$clip" -frames:v 1 "$work/ffmpeg.ppm")
    awk -v a="$ours" -v b="$theirs" -v s="$size" 'BEGIN {
        printf "  peak memory, %s to PPM: %.0f MiB / ffmpeg %.0f MiB = %.2f x (goal at most 1 x: %s)\n",
               s, a / 1024, b / 1024, a / b, a <= b ? "met" : "MISSED" }'
    if [[ $size == 1920x1080 ]]; then
        $host --source "$clip" --png-level 6 -o "$work/libpng.png" >/dev/null
        awk -v a="$(stat -c %s "$work/v.png")" -v b="$(stat -c %s "$work/libpng.png")" \
            -v f="$(stat -c %s "$work/ffmpeg.png")" 'BEGIN {
            printf "  PNG of the %s frame: %d bytes at the default level, %d at libpng'"'"'s default = %+.1f %% (goal at most +15 %%: %s); ffmpeg at the same level and filter %d bytes\n",
                   "1920x1080", a, b, 100 * (a - b) / b, a <= 1.15 * b ? "met" : "MISSED", f }'
    fi
done

# A live stream: 1280 x 720 H.264 over UDP on 127.0.0.1, a key frame every
# half second; ffmpeg probes as the board's decoder does (drivers/sources/decoder_limits.h),
# with scan_all_pmts off as ours leaves it: the ffmpeg program turns it on by
# default, which keeps an MPEG-TS probe reading for the whole analyzeduration
# (5.6 s here, where either side has its frame in about 1.1 s).
port=$(python3 -c "import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
ffmpeg -v error -re -f lavfi -i testsrc2=size=1280x720:rate=25 -c:v libx264 -preset veryfast -tune zerolatency -g 12 \
    -threads 2 -f mpegts "udp://127.0.0.1:$port?pkt_size=1316" </dev/null &
sender=$!
sleep 1
url="udp://127.0.0.1:$port"
probe="-scan_all_pmts 0 -analyzeduration 5000000 -probesize 8388608 -max_probe_packets 1000"
ini=$(settings_for "$url" udp)
stream_runs=$((runs < 10 ? 10 : runs))
runs=$stream_runs pair "UDP stream to a saved PNG / ffmpeg -frames:v 1, same probing" 1.0 2 \
    "$bin/qm5host --settings $ini acquire -o $work/u.png" "ffmpeg -v error -y $probe -i $url -frames:v 1 $work/uf.png"
QM5_SETTINGS=$ini runs=$stream_runs pair "UDP stream, scanimage -d qm5 to PNM / ffmpeg -frames:v 1 to PPM" 1.1 2 \
    "scanimage -d qm5 --format=pnm -o $work/us.pnm" "ffmpeg -v error -y $probe -i $url -frames:v 1 $work/uf.ppm"
exit $((pair_failures > 0))
