#!/usr/bin/env bash
# How long one sane_control_option takes as a desktop front end calls it,
# through python3-sane: a stream's URL typed into --video-source-text one
# keystroke at a time (xsane sets the option at each; the peer on 127.0.0.1
# never answers and the source's timeout is 5 s), and the other options set
# with a clip chosen (simple-scan sets them all again before each scan).
# Prints the mean and the slowest call of each against a goal of 50 ms.
#   bench/sane_option_latency.sh [BIN_DIR] [ROUNDS]     BIN_DIR: build/default/bin, ROUNDS: 20
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
rounds=${2:-20}
[[ -e "$bin/libsane-qm5.so.1" ]] || { echo "no libsane-qm5.so.1 in $bin: build it first" >&2; exit 2; }
/usr/bin/python3 -c 'import _sane' 2>/dev/null || { echo "python3-sane is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/clips"
ffmpeg -v error -f lavfi -i testsrc2=size=768x576:rate=25 -t 2 -c:v libx264 "$work/clips/clip.mp4" ||
  { echo "ffmpeg cannot make the clip" >&2; exit 2; }
echo qm5 >"$work/dll.conf"
printf 'source "Clip" %s\nfree-text yes\nscheme udp\nfolder %s\n' "$work/clips/clip.mp4" "$work/clips" >"$work/qm5.conf"
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=5\n' >"$work/qm5.ini"

SANE_CONFIG_DIR="$work" QM5_SETTINGS="$work/qm5.ini" LD_LIBRARY_PATH="$bin" ROUNDS="$rounds" /usr/bin/python3 - <<'PY'
import os, socket, time
import _sane

silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
silent.bind(("127.0.0.1", 0))
url = "udp://127.0.0.1:%d" % silent.getsockname()[1]
rounds = int(os.environ["ROUNDS"])
goal_ms = 50.0

_sane.init()
dev = _sane._open("qm5:QM5Capt")
index = {o[1]: o[0] for o in dev.get_options() if o[1]}

def timed(name, value):
    began = time.perf_counter()
    try:
        dev.set_option(index[name], value)
    except _sane.error:
        pass  # a keystroke's text refused by qm5.conf's rules: it still counts
    return (time.perf_counter() - began) * 1000.0

def report(what, times):
    mean, worst = sum(times) / len(times), max(times)
    print("%-34s %5d calls  mean %8.2f ms  slowest %8.2f ms  goal %.0f ms: %s" % (
        what, len(times), mean, worst, goal_ms, "met" if worst < goal_ms else "MISSED"))

typing = []
for _ in range(rounds):
    for n in range(1, len(url) + 1):
        typing.append(timed("video-source-text", url[:n]))
        if typing[-1] > goal_ms: print("slow:", repr(url[:n]), "%.1f ms" % typing[-1])
    timed("video-source-text", "")
report("typing " + url, typing)

print("%-34s %8.2f ms (the one call that opens the clip)" % ("choosing the clip", timed("video-source", "Clip")))
others = []
for r in range(rounds):
    for name, value in (("mode", "Gray" if r % 2 else "Color"), ("resolution", 150), ("tl-x", r % 7),
                        ("br-y", 500 - r), ("preview", r % 2 == 1), ("video-source", "Clip")):
        others.append(timed(name, value))
report("other options, a clip chosen", others)
dev.close()
_sane.exit()
PY
