#!/usr/bin/env bash
# Time to a saved frame from live sources on 127.0.0.1: a UDP MPEG-TS stream,
# a file served over HTTP and, where GStreamer's RTSP server can be had, an
# RTSP stream; each qm5host capture against the ffmpeg program grabbing one
# frame of the same source with the same probing limits, side by side in one
# hyperfine run. Goal: qm5host within 1.1 times ffmpeg's time for each.
#   bench/live_sources.sh [BIN_DIR] [RUNS]     BIN_DIR: build/default/bin, RUNS: 10
# The RTSP server needs gir1.2-gst-rtsp-server-1.0, gstreamer1.0-plugins-good
# and python3-gi, for this bench alone: it offers to install them (as root,
# QM5_BENCH_INSTALL=yes) and otherwise leaves RTSP out, saying so.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=${2:-10}
goal=1.1
[[ -x "$bin/qm5host" ]] || { echo "no qm5host in $bin: build it first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (scripts/install-deps installs it)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {  # tcp|udp
    python3 -c "import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM if sys.argv[1] == 'tcp' else socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])" "$1"
}
# ffmpeg's probing as the board's decoder probes (drivers/sources/decoder_limits.h).
probe=(-analyzeduration 5000000 -probesize 8388608 -max_probe_packets 1000)

# The sources.
udp_port=$(free_port udp)
ffmpeg -v error -re -f lavfi -i testsrc2=size=640x480:rate=25 -c:v mpeg2video -g 12 -b:v 4M -f mpegts \
    "udp://127.0.0.1:$udp_port?pkt_size=1316" </dev/null &
pids+=($!)
mkdir -p "$work/web"
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 250 -c:v mpeg2video -g 12 -b:v 4M \
    "$work/web/clip.ts" || { echo "ffmpeg cannot make the clip" >&2; exit 1; }
http_port=$(free_port tcp)
python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$work/web" >/dev/null 2>&1 &
pids+=($!)

sources=("udp://127.0.0.1:$udp_port" "http://127.0.0.1:$http_port/clip.ts")
names=(UDP HTTP)

# Debian's Python, whose gi module the packages below give.
system_python=/usr/bin/python3
rtsp_ready() {
    "$system_python" -c "import gi, sys
gi.require_version('Gst', '1.0'); gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer
Gst.init(None); sys.exit(not Gst.ElementFactory.find('jpegenc'))" 2>/dev/null
}
rtsp_packages=(gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-good python3-gi)
if ! rtsp_ready && [[ "${QM5_BENCH_INSTALL:-}" == yes && $(id -u) == 0 ]]; then
    echo "installing for the RTSP server of this bench: ${rtsp_packages[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${rtsp_packages[@]}" >/dev/null
fi
if rtsp_ready; then
    rtsp_port=$(free_port tcp)
    "$system_python" - "$rtsp_port" >/dev/null 2>&1 <<'PY' &
import sys, gi
gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtspServer
Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1')
server.set_service(sys.argv[1])
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch('( videotestsrc is-live=true ! video/x-raw,width=640,height=480,framerate=25/1 '
                   '! videoconvert ! video/x-raw,format=I420 ! jpegenc ! rtpjpegpay name=pay0 pt=26 )')
factory.set_shared(True)
server.get_mount_points().add_factory('/test', factory)
server.attach(None)
GLib.MainLoop().run()
PY
    pids+=($!)
    sources+=("rtsp://127.0.0.1:$rtsp_port/test")
    names+=(RTSP)
else
    echo "RTSP left out: GStreamer's RTSP server is not installed (${rtsp_packages[*]}; QM5_BENCH_INSTALL=yes as root installs them)" >&2
fi
sleep 1

commands=()
for i in "${!sources[@]}"; do
    printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\nsource=%s\ntimeout=20\n' "${sources[$i]}" >"$work/${names[$i]}.ini"
    "$bin/qm5host" --settings "$work/${names[$i]}.ini" acquire -o "$work/check.png" >/dev/null 2>"$work/err" ||
        { echo "qm5host cannot capture ${names[$i]} (${sources[$i]}): $(cat "$work/err")" >&2; exit 1; }
    commands+=(-n "qm5host ${names[$i]}" "$bin/qm5host --settings $work/${names[$i]}.ini acquire -o $work/q.png")
    commands+=(-n "ffmpeg ${names[$i]}" "ffmpeg -v error -y ${probe[*]} -i ${sources[$i]} -frames:v 1 $work/f.png")
done

hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}"

python3 - "$work/times.json" "$goal" <<'PY'
import json, sys
results = {r['command']: r for r in json.load(open(sys.argv[1]))['results']}
goal = float(sys.argv[2])
print()
for name in [c[len('qm5host '):] for c in results if c.startswith('qm5host ')]:
    ours, theirs = results['qm5host ' + name], results['ffmpeg ' + name]
    ratio = ours['mean'] / theirs['mean']
    print(f"{name:5} qm5host {ours['mean']:.3f} s  ffmpeg -frames:v 1 {theirs['mean']:.3f} s  "
          f"ratio {ratio:.2f} (goal {goal}: {'met' if ratio <= goal else 'missed'})")
PY
