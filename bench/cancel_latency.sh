#!/usr/bin/env bash
# How long qm5host and scanimage -d qm5 take to end once they should, waiting
# on a source that never gives a frame: a filter graph that drops every frame
# (it never asks FFmpeg's interrupt callback) and a TCP peer on 127.0.0.1 that
# takes the connection and says nothing. Two moments: the settings' timeout
# running out (from start to exit, less the timeout: scanimage's look at the
# source's size in sane_open and its sane_start share it), and Ctrl-C (from
# the signal to exit). Each against a goal of 0.5 s.
#   bench/cancel_latency.sh [BIN_DIR] [TIMEOUT]     BIN_DIR: build/default/bin, TIMEOUT: 2 s
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
budget=${2:-2}
goal=0.5
[[ -x "$bin/qm5host" && -e "$bin/libsane-qm5.so.1" ]] || { echo "no qm5host or libsane-qm5.so.1 in $bin: build them first" >&2; exit 2; }

work=$(mktemp -d)
peer=
cleanup() { [[ -n "$peer" ]] && kill "$peer" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
echo qm5 > "$work/dll.conf"

python3 "$here/tests/support/silent_peer.py" 3600 > "$work/port" &
peer=$!
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done

now() { date +%s.%N; }
settings() {  # SOURCE TIMEOUT
    printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=%s\nsource=%s\nkeep-open=0\n' "$2" "$1" > "$work/qm5.ini"
    echo "$work/qm5.ini"
}
run_qm5host() { "$bin/qm5host" --settings "$work/qm5.ini" acquire -o "$work/frame.png" > /dev/null 2>&1; }
run_scanimage() {
    SANE_CONFIG_DIR="$work" LD_LIBRARY_PATH="$bin" QM5_SETTINGS="$work/qm5.ini" \
        scanimage -d qm5 --format=pnm > /dev/null 2>&1
}

report() {  # WHAT SECONDS
    printf '%-58s %6.3f s  (goal %.1f s: %s)\n' "$1" "$2" "$goal" \
        "$(awk -v s="$2" -v g="$goal" 'BEGIN { print (s <= g ? "met" : "missed") }')"
}

at_deadline() {  # CLIENT SOURCE
    settings "$2" "$budget" > /dev/null
    local start end
    start=$(now)
    "run_$1"
    end=$(now)
    report "$1, $2: timeout to exit" "$(awk -v s="$start" -v e="$end" -v t="$budget" 'BEGIN { print e - s - t }')"
}

on_ctrl_c() {  # CLIENT SOURCE TIMEOUT DELAY
    settings "$2" "$3" > /dev/null
    "run_$1" &
    local pid=$! sent end
    sleep "$4"
    # scanimage runs in a subshell here: the signal goes to the client itself.
    local client
    client=$(pgrep -P "$pid" -x "$1" || echo "$pid")
    sent=$(now)
    kill -INT "$client"
    ( sleep 30; kill -KILL "$client" 2> /dev/null ) &
    local killer=$!
    wait "$pid"
    end=$(now)
    kill "$killer" 2> /dev/null
    wait "$killer" 2> /dev/null
    report "$1, $2: Ctrl-C to exit" "$(awk -v s="$sent" -v e="$end" 'BEGIN { print e - s }')"
}

graph='lavfi:testsrc2=s=64x64,select=0'
silent="tcp://127.0.0.1:$(cat "$work/port")"
echo "timeout=$budget s"
for source in "$graph" "$silent"; do
    at_deadline qm5host "$source"
    on_ctrl_c qm5host "$source" 600 1
    at_deadline scanimage "$source"
done
# scanimage answers Ctrl-C only once sane_open has returned, and a look at a
# silent source leaves its scan no time of its own: a graph whose first frame
# comes 3 s in answers sane_open's look, and the signal comes 1 s into the
# wait of sane_start's own open (keep-open=0 above, so the scan opens the graph
# afresh rather than taking over the one the look left open).
on_ctrl_c scanimage 'lavfi:testsrc2=s=64x64:r=25,realtime,select=gte(t\,3)' 600 4
