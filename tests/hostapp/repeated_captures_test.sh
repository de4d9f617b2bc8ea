#!/bin/bash
# Repeated captures as a user runs them: qm5host acquire --count and scanimage's
# batch scans. A file clip whose frame n is red 8 n gives successive frames,
# the same through both clients; one signal in the second capture keeps the
# first file, writes nothing for the second and ends with 143, as it does in the
# wait between two captures; a failed capture stops the run and keeps the files
# before it; a name that cannot number the files is refused. A live stream is
# one connection for the whole run, however long its interval against the
# source's keep-open time: the test's HTTP server counts one request, and a
# sender that takes a single TCP client serves every capture; and each capture
# of a live source saves a newer frame than the one before.
# Usage: repeated_captures_test.sh BIN_DIR PART CLIENT...   PART: clip, signals or live; CLIENT: qm5host, scanimage
set -u
bin=$1
part=$2
shift 2
with_scanimage=
for client in "$@"; do [ "$client" = scanimage ] && with_scanimage=1; done
WORK_PREFIX=qm5-repeat
. "$(dirname "$0")/../support/live_test.sh"
export TMP=$work/tmp

acquire() {  # SETTINGS QM5HOST-ACQUIRE-ARGUMENT...
  local ini=$1
  shift
  timeout -s KILL 60 "$bin/qm5host" --settings "$ini" acquire "$@"
}
frames() { reds "$@" | while read -r red; do echo $((red / 8)); done | tr '\n' ' '; }
# Waits until FILE holds a line matching PATTERN, for as long as process PID lives.
await_line() {
  local file=$1 pattern=$2 pid=$3
  until grep -q "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

# A clip of 10 frames a second whose frame n is red 8 n. A capture shows 0.2 s
# of video, so the captures of one run are frames 2, 4 and 6, each taken up
# where the one before left the clip.
ffmpeg -v error -f lavfi -i 'color=c=black:s=48x32:r=10,format=gbrp,geq=r=min(N*8\,255):g=0:b=0' \
  -frames:v 30 -c:v ffv1 "$work/clip.mkv" || fail "ffmpeg cannot make the clip"
clip=$(settings clip "source=$work/clip.mkv")

# PART clip: successive frames of a clip through both clients.
if [ "$part" = clip ]; then
acquire "$clip" --count 3 --every 0.2 -o "$work/clip-%03d.png" >"$work/out" 2>"$work/err" ||
  fail "qm5host --count 3: $(cat "$work/err")"
got=$(frames "$work"/clip-00{1,2,3}.png)
[ "$got" = "2 4 6 " ] || fail "qm5host --count 3 took frames $got of the clip, not 2 4 6"
[ "$(grep -c '^wrote ' "$work/out")" -eq 3 ] || fail "qm5host --count 3 reported: $(cat "$work/out")"
for k in 1 2 3; do grep -q "frame $k/3" "$work/err" || fail "no progress line for frame $k/3: $(cat "$work/err")"; done
if [ -n "$with_scanimage" ]; then
  # scanimage's own leaks are not the backend's.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" QM5_SETTINGS="$clip" \
    timeout -s KILL 60 scanimage -d qm5 --format=pnm --batch="$work/scan-%d.ppm" --batch-count=3 \
    >/dev/null 2>"$work/err" || fail "scanimage --batch-count=3: $(cat "$work/err")"
  got=$(frames "$work"/scan-{1,2,3}.ppm)
  [ "$got" = "2 4 6 " ] || fail "scanimage --batch-count=3 scanned frames $got of the clip, not 2 4 6"
fi

fi

# PART signals: signals and failures keep the files before; names refused.
if [ "$part" = signals ]; then
# SIGTERM in the second capture (whose save takes a while), and in the wait
# after the first: the first file stays, nothing is written for the second.
slow=$(settings slow "source=$work/clip.mkv" save-delay=1500)
cases=(
  "in the capture|$slow|0|frame 2/3|err"
  "in the wait|$clip|600|^wrote |out"
)
# Each case in a folder of its own, the two side by side with the failures
# below: all of them wait on their runs.
signal_case() {
  local when ini every line log status leftover pid
  IFS='|' read -r when ini every line log <<<"$2"
  local here=$work/signal-$1
  mkdir -p "$here"
  "$bin/qm5host" --settings "$ini" acquire --count 3 --every "$every" -o "$here/sig-%d.png" >"$here/out" 2>"$here/err" &
  pid=$!
  await_line "$here/$log" "$line" "$pid" || fail "SIGTERM $when: the run ended before it: $(cat "$here/err")"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 143 ] || fail "SIGTERM $when: status $status, not 143: $(cat "$here/err")"
  [ -s "$here/sig-1.png" ] || fail "SIGTERM $when: the first file is gone"
  leftover=$(cd "$here" && ls -a | grep '^\.\?sig-' | grep -vx 'sig-1.png')
  [ -z "$leftover" ] || fail "SIGTERM $when left $leftover"
  grep -q "SIGTERM ended the run" "$here/err" || fail "SIGTERM $when was not reported: $(cat "$here/err")"
}
signal_case 1 "${cases[0]}" &
first=$!
signal_case 2 "${cases[1]}" &
second=$!

# A capture that fails stops the run: here the second file's place is a folder.
rm -f "$work"/fail-*
mkdir "$work/fail-2.png"
acquire "$clip" --count 3 -o "$work/fail-%d.png" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "a failed second capture: status $status, not 1: $(cat "$work/err")"
[ -s "$work/fail-1.png" ] && [ ! -e "$work/fail-3.png" ] || fail "a failed second capture: $(ls "$work")"
grep -q "frame 2/3" "$work/err" || fail "the failed capture is not named: $(cat "$work/err")"

# Names that cannot number the files of a run, refused before any capture.
bad_names=("one.png --count 2" "f-%s.png" "f-%d-%d.png --count 2" "f-%5d.png --count 2" "f-%010d.png" "f-%.png"
  "f-%d.png --count 0" "f-%d.png --count 2 --every -1")
for bad in "${bad_names[@]}"; do
  read -r name options <<<"$bad"
  # shellcheck disable=SC2086
  acquire "$clip" -o "$work/bad/$name" $options >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "-o $bad: status $status, not 2: $(cat "$work/err")"
  [ -s "$work/err" ] || fail "-o $bad was refused without a word"
done
[ ! -e "$work/bad" ] || fail "a refused name left files"
wait "$first" || exit 1
wait "$second" || exit 1

fi

# PART live: one connection for a run, and newer frames each capture.
if [ "$part" = live ]; then
# A live source's captures one straight after another each save a newer frame
# than the one before, not the newest frame again: here a filter graph whose
# frame n is red 8 n, decoded at its own pace.
live=$(settings live 'source=lavfi:color=c=black:s=48x32:r=25,format=gbrp,geq=r=min(N*8\,255):g=0:b=0')
acquire "$live" --count 4 -o "$work/live-%d.png" >/dev/null 2>"$work/err" || fail "--count 4 of a graph: $(cat "$work/err")"
rising() {  # FILE...: whether the frames' numbers rise
  local previous=-1 n
  for n in $(frames "$@"); do
    [ "$n" -gt "$previous" ] || return 1
    previous=$n
  done
}
rising "$work"/live-{1,2,3,4}.png || fail "--count 4 of a graph saved frames $(frames "$work"/live-{1,2,3,4}.png)"
if [ -n "$with_scanimage" ]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    SANE_CONFIG_DIR="$work/config" LD_LIBRARY_PATH="$bin" QM5_SETTINGS="$live" \
    timeout -s KILL 60 scanimage -d qm5 --format=pnm --batch="$work/live-scan-%d.ppm" --batch-count=3 \
    >/dev/null 2>"$work/err" || fail "scanimage --batch-count=3 of a graph: $(cat "$work/err")"
  rising "$work"/live-scan-{1,2,3}.ppm ||
    fail "scanimage --batch-count=3 of a graph scanned frames $(frames "$work"/live-scan-{1,2,3}.ppm)"
fi

# An HTTP server that writes one line for each request it answers.
ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 250 -c:v mpeg2video "$work/web/clip.ts" ||
  fail "ffmpeg cannot make the stream"
start_counting_http_server "$work/web" "$work/requests"
url=$url_base/clip.ts
# Kept open for no time at all, the stream lives on between the captures of a run.
http=$(settings http "source=$url" keep-open=0)
acquire "$http" --count 3 --every 0.5 -o "$work/http-%d.png" >/dev/null 2>"$work/err" ||
  fail "qm5host --count 3 from $url: $(cat "$work/err")"
[ -s "$work/http-3.png" ] || fail "qm5host --count 3 from $url wrote $(ls "$work" | grep -c '^http-') files"
[ "$(requests)" -eq 1 ] || fail "qm5host --count 3 made $(requests) requests"

# A sender that takes one TCP client and ends when it leaves.
start_single_client_tcp_sender
tcp=$(settings tcp "source=tcp://127.0.0.1:$port" keep-open=0)
acquire "$tcp" --count 3 --every 0.5 -o "$work/tcp-%d.png" >/dev/null 2>"$work/err" ||
  fail "qm5host --count 3 from a single-client TCP sender: $(cat "$work/err")"
fi
echo "ok: $part"
