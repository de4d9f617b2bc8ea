#!/bin/bash
# Live sources as a user captures them, with qm5host and with scanimage through
# the SANE backend: a capture waits for the frames its skip lets pass, and takes
# a frame after them (each frame of the filter graph tells its number in its
# red); one capture is one connection: the test's own HTTP server on 127.0.0.1
# counts one request for qm5host's capture, one for scanimage's looks and two
# scans, and a sender that takes a single TCP client serves a capture.
# Usage: live_sources_test.sh BIN_DIR PART CLIENT...   PART: skips, http, tcp
# or all (ctest runs each part as a test of its own); CLIENT: qm5host, scanimage
set -u
bin=$1
part=$2
shift 2
case $part in skips | http | tcp | all) ;; *) echo "no part $part (skips, http, tcp or all)" >&2; exit 1 ;; esac
runs() { [ "$part" = all ] || [ "$part" = "$1" ]; }
with_scanimage=
for client in "$@"; do [ "$client" = scanimage ] && with_scanimage=1; done
WORK_PREFIX=qm5-live
. "$(dirname "$0")/../support/live_test.sh"

scan() {  # SETTINGS SCANIMAGE-ARGUMENT...; succeeds at once without scanimage
  [ -n "$with_scanimage" ] || return 0
  local ini=$1
  shift
  # scanimage's own leaks are not the backend's.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" QM5_SETTINGS="$ini" \
    timeout -s KILL 60 scanimage -d qm5 "$@"
}
red() { reds "$1"; }

# Frame n of this graph is red 8 n: a capture after `skip` frames is at least red 8 skip.
numbered='lavfi:color=c=black:s=48x32:r=25,format=gbrp,geq=r=min(N*8\,255):g=0:b=0'
runs skips && for skip in 0 1 5 12; do
  ini=$(settings "skip-$skip" "source=$numbered" "skip=$skip")
  timeout -s KILL 60 "$bin/qm5host" --settings "$ini" acquire -o "$work/skip-$skip.png" >/dev/null 2>"$work/err" ||
    fail "qm5host with skip=$skip: $(cat "$work/err")"
  [ "$(red "$work/skip-$skip.png")" -ge $((skip * 8)) ] || fail "qm5host with skip=$skip saved frame $(($(red "$work/skip-$skip.png") / 8))"
  [ -n "$with_scanimage" ] || continue
  scan "$ini" --format=pnm -o "$work/skip-$skip.ppm" 2>"$work/err" || fail "scanimage with skip=$skip: $(cat "$work/err")"
  [ "$(red "$work/skip-$skip.ppm")" -ge $((skip * 8)) ] || fail "scanimage with skip=$skip scanned frame $(($(red "$work/skip-$skip.ppm") / 8))"
done

# An HTTP server that writes one line for each request it answers.
if runs http; then
ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 100 -c:v mpeg2video "$work/web/clip.ts" ||
  fail "ffmpeg cannot make the clip"
start_counting_http_server "$work/web" "$work/requests"
url=$url_base/clip.ts

ini=$(settings http "source=$url")
"$bin/qm5host" --settings "$ini" acquire -o "$work/http.png" >/dev/null 2>"$work/err" || fail "qm5host from $url: $(cat "$work/err")"
[ "$(requests)" -eq 1 ] || fail "qm5host's capture made $(requests) requests"
: >"$work/requests"
if [ -n "$with_scanimage" ]; then
  scan "$ini" --format=pnm --batch="$work/http-%d.ppm" --batch-count=2 >/dev/null 2>"$work/err" ||
    fail "scanimage from $url: $(cat "$work/err")"
  [ -s "$work/http-1.ppm" ] && [ -s "$work/http-2.ppm" ] || fail "scanimage did not scan twice: $(cat "$work/err")"
  [ "$(requests)" -eq 1 ] || fail "scanimage's looks and two scans made $(requests) requests"
fi
fi

# A sender that takes one TCP client and ends when it leaves.
if runs tcp; then
start_single_client_tcp_sender
"$bin/qm5host" acquire --source "tcp://127.0.0.1:$port" -o "$work/tcp.png" >/dev/null 2>"$work/err" ||
  fail "qm5host from a single-client TCP sender: $(cat "$work/err")"
fi
echo "ok ($part): skips counted on live frames, one request per capture, a single-client sender served"
