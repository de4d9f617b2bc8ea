#!/usr/bin/env bash
# A frame through the network: saned on 127.0.0.1 serves the built backend from
# a private configuration, scanimage reaches it through libsane's net backend,
# and the remote frame is byte for byte the one the backend gives locally.
# The remote client chooses among the labels the board's qm5.conf offers and
# nothing else: a table of sources it might name (a private file, the screen,
# filter graphs that read or write files, a URL into the board's own network,
# playlists of local files) is refused, and none of them is opened. Then, with
# free text allowed, a file below the named folder and a URL of the named
# scheme are taken, and a link or a playlist reaching outside is not.
#
# The net backend only dials the sane-port service (6566), so the test runs in
# a network namespace of its own, where that port on 127.0.0.1 is free whatever
# else runs on this machine. Skipped (exit 77) where no namespace can be made.
# Usage: saned_test.sh BIN_DIR
set -uo pipefail
bin=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

if [ -z "${QM5_PRIVATE_NETWORK:-}" ]; then
  command -v saned >/dev/null || skip "saned is not installed (scripts/install-deps installs sane-utils)"
  for flags in -rn -n; do
    if unshare "$flags" true 2>/dev/null; then
      QM5_PRIVATE_NETWORK=1 exec unshare "$flags" "$0" "$@"
    fi
  done
  skip "no private network namespace can be made here (unshare -n)"
fi
ip link set lo up 2>/dev/null || skip "the namespace's loopback cannot be brought up (ip from iproute2)"

port=6566
work=$(mktemp -d)
saned_pid=
cleanup() {
  if [ -n "$saned_pid" ]; then
    kill "$saned_pid" 2>/dev/null
    wait "$saned_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/server" "$work/client" "$work/local" "$work/tmp" "$work/private" "$work/clips" "$work/web"
http_pid=
cleanup_http() {
  if [ -n "$http_pid" ]; then
    kill "$http_pid" 2>/dev/null
    wait "$http_pid" 2>/dev/null
  fi
}
trap 'cleanup_http; cleanup' EXIT

# A still picture, so that both sides see the same frame.
"$bin/qm5host" acquire -o "$work/picture.png" >/dev/null 2>"$work/err" || fail "qm5host: $(cat "$work/err")"
cp "$work/picture.png" "$work/private/secret.png"
cp "$work/picture.png" "$work/clips/picture.png"
ln -s "$work/private/secret.png" "$work/clips/link.png"
{ ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 5 -c:v ffv1 "$work/private/clip.mkv" &&
  ffmpeg -v error -i "$work/private/clip.mkv" -c:v mpeg2video "$work/private/clip.ts" &&
  cp "$work/private/clip.mkv" "$work/web/clip.mkv"; } || fail "ffmpeg cannot make the clips"
# Playlists that name a private file: the board's own, and some inside the free-text folder.
for folder in private clips; do
  printf '#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n%s\n#EXT-X-ENDLIST\n' "$work/private/clip.ts" >"$work/$folder/list.m3u8"
done
printf 'ffconcat version 1.0\nfile clip.mkv\n' >"$work/private/list.ffconcat"
ln -s "$work/private/clip.mkv" "$work/clips/linked.mkv"
printf 'ffconcat version 1.0\nfile linked.mkv\n' >"$work/clips/list.ffconcat"

# The board's machine: the backend, a qm5.conf offering one picture by label,
# and only this machine let in.
echo qm5 >"$work/server/dll.conf"
printf '# offered to clients by label only\nsource "Clip" %s  # the picture\n' "$work/picture.png" >"$work/server/qm5.conf"
printf '# the front ends allowed to scan\n127.0.0.1\n' >"$work/server/saned.conf"
# The front end's machine: the net backend, pointed at the board's machine.
echo net >"$work/client/dll.conf"
printf 'connect_timeout = 5\n127.0.0.1\n' >"$work/client/net.conf"
echo qm5 >"$work/local/dll.conf"
cp "$work/server/qm5.conf" "$work/local/qm5.conf"

# The board's settings, naming a source only for the scan that waits on one below.
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n' >"$work/qm5.ini"
SANE_CONFIG_DIR="$work/server" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" QM5_SETTINGS="$work/qm5.ini" \
  saned -l -e -d 1 -b 127.0.0.1 -p "$port" >"$work/saned.log" 2>&1 &
saned_pid=$!
# The board's network: a web server that logs every request it gets.
http_port=8000
(cd "$work/web" && exec python3 -m http.server --bind 127.0.0.1 "$http_port") >"$work/http.log" 2>&1 &
http_pid=$!
for listener in "$port" "$http_port"; do
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$listener") 2>/dev/null && break
    sleep 0.1
  done
done
kill -0 "$saned_pid" 2>/dev/null || fail "saned ended: $(cat "$work/saned.log")"
kill -0 "$http_pid" 2>/dev/null || fail "the web server ended: $(cat "$work/http.log")"
requests() { grep -c '"GET ' "$work/http.log"; }

remote() { SANE_CONFIG_DIR="$work/client" timeout 60 scanimage "$@"; }
local_() { SANE_CONFIG_DIR="$work/local" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" timeout 60 scanimage "$@"; }
device=net:127.0.0.1:qm5:QM5Capt

remote -L >"$work/list" 2>"$work/err" || fail "scanimage -L: $(cat "$work/err")"
grep -q "device \`$device' is a Vorrel QM5 Capture frame grabber" "$work/list" ||
  fail "the remote device is not listed: $(cat "$work/list")"

# The client is offered the labels, never what stands behind them.
remote -d "$device" -A >"$work/options" 2>"$work/err" || fail "scanimage -A: $(cat "$work/err")"
grep -q -- "--video-source default|pattern|Clip \[default\]" "$work/options" ||
  fail "the labels are not offered: $(grep -A1 video-source "$work/options")"
grep -q "$work/picture.png" "$work/options" && fail "a configured source's path reaches the client"

for args in "--format=pnm" "--format=pnm --mode Gray -l 5 -t 7 -x 300 -y 200"; do
  # shellcheck disable=SC2086
  remote -d "$device" --video-source Clip $args >"$work/remote.pnm" 2>"$work/err" ||
    fail "remote scan ($args): $(cat "$work/err")"
  grep -v '^scanimage: \|^Output format is not set' "$work/err" && fail "remote scan ($args): the backend spoke"
  # shellcheck disable=SC2086
  local_ -d qm5 --video-source Clip $args >"$work/local.pnm" 2>"$work/err" ||
    fail "local scan ($args): $(cat "$work/err")"
  [ -s "$work/local.pnm" ] || fail "local scan ($args): no frame"
  cmp -s "$work/remote.pnm" "$work/local.pnm" || fail "the remote frame ($args) differs from the local one"
done
local_ -d qm5 --video-source Clip --format=pnm >"$work/clip.pnm" 2>/dev/null || fail "the local frame of Clip"

# refused OPTION VALUE: the value is refused as it is set (scanimage -n sets
# the options and scans nothing), no file is written, no request is made.
refused() {
  local option=$1 value=$2
  remote -d "$device" "$option" "$value" -n >"$work/out" 2>"$work/err" && fail "$option $value is taken"
  grep -q "setting of option $option failed\|attempted to set inactive option" "$work/err" ||
    fail "$option $value: not refused as a value: $(cat "$work/err")"
  [ ! -e "$work/written" ] || fail "$option $value wrote a file"
  [ "$(requests)" = 0 ] || fail "$option $value made a request: $(cat "$work/http.log")"
}
refuse_each() {
  while IFS='|' read -r option value; do
    [ -n "$option" ] && refused "$option" "$value"
  done
}
refuse_each <<EOF
--video-source|$work/private/secret.png
--video-source|file:$work/private/secret.png
--video-source|x11grab::0
--video-source|lavfi:color,drawtext=textfile=/etc/passwd
--video-source|lavfi:testsrc,metadata=mode=print:file=$work/written
--video-source|http://127.0.0.1:$http_port/clip.mkv
--video-source|$work/private/list.m3u8
--video-source|$work/private/list.ffconcat
--video-source-text|$work/private/secret.png
EOF

# Free text below one folder, and URLs of one scheme.
printf 'free-text yes\nfolder %s\nscheme http\n' "$work/clips" >"$work/server/qm5.conf"
remote -d "$device" --video-source-text "$work/clips/picture.png" --format=pnm >"$work/remote.pnm" 2>"$work/err" ||
  fail "a file in the folder: $(cat "$work/err")"
cmp -s "$work/remote.pnm" "$work/clip.pnm" || fail "a file in the folder does not give its frame"
remote -d "$device" --video-source-text "http://127.0.0.1:$http_port/clip.mkv" --format=pnm >"$work/remote.pnm" 2>"$work/err" ||
  fail "a URL of the scheme: $(cat "$work/err")"
[ "$(head -c 2 "$work/remote.pnm")" = P6 ] || fail "a URL of the scheme gives no frame"
[ "$(requests)" -gt 0 ] || fail "the URL of the scheme was not asked for"
: >"$work/http.log"
refuse_each <<EOF
--video-source-text|$work/clips/link.png
--video-source-text|$work/clips/../private/secret.png
--video-source-text|https://127.0.0.1:$http_port/clip.mkv
--video-source-text|lavfi:color,drawtext=textfile=/etc/passwd
--video-source-text|x11grab::0
--video-source-text|$work/clips/list.m3u8
--video-source-text|$work/clips/list.ffconcat
EOF

# A source that never gives a frame (a filter graph that drops each one): the
# scan fails once the timeout has run out, sane_open's look at the source, the
# look when a source is set and sane_start sharing it, and saned's process for
# it ends with it. Each run gets the timeout and 2 s, then it is killed. The
# local and the remote scan wait side by side.
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=2\nsource=lavfi:testsrc2=s=64x64,select=0\n' >"$work/qm5.ini"
printf 'source "Never" lavfi:testsrc2=s=32x32,select=0\n' >"$work/local/qm5.conf"
QM5_SETTINGS="$work/qm5.ini" SANE_CONFIG_DIR="$work/local" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" \
  timeout -s KILL 4 scanimage -d qm5 --video-source Never --format=pnm >/dev/null 2>"$work/local.err" &
local_scan=$!
SANE_CONFIG_DIR="$work/client" timeout -s KILL 4 scanimage -d "$device" --format=pnm \
  >/dev/null 2>"$work/err"
status=$?
wait "$local_scan"
local_status=$?
[ "$local_status" -ne 137 ] || fail "a local scan of a source that never gives a frame outlived its timeout"
[ "$local_status" -ne 0 ] || fail "a local scan of a source that never gives a frame succeeded"
[ "$status" -ne 137 ] || fail "a remote scan waiting on a source that never gives a frame outlived its timeout"
[ "$status" -ne 0 ] || fail "a remote scan of a source that never gives a frame succeeded"
for _ in $(seq 30); do
  [ -z "$(pgrep -P "$saned_pid")" ] && break
  sleep 0.1
done
[ -z "$(pgrep -P "$saned_pid")" ] || fail "saned's process for the failed scan outlived it"
grep -q '^\[qm5\]\|^qm5:\|^overlay:' "$work/saned.log" && fail "the backend wrote to saned's standard error: $(cat "$work/saned.log")"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left: $(ls "$work/tmp")"
echo "remote frames are the local ones; a remote client opens only what qm5.conf offers"
