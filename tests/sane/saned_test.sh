#!/usr/bin/env bash
# A frame through the network: saned on 127.0.0.1 serves the built backend from
# a private configuration, scanimage reaches it through libsane's net backend,
# and the remote frame is byte for byte the one the backend gives locally.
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
mkdir -p "$work/server" "$work/client" "$work/local" "$work/tmp"

# The board's machine: the backend, and only this machine let in.
echo qm5 >"$work/server/dll.conf"
printf '# the front ends allowed to scan\n127.0.0.1\n' >"$work/server/saned.conf"
# The front end's machine: the net backend, pointed at the board's machine.
echo net >"$work/client/dll.conf"
printf 'connect_timeout = 5\n127.0.0.1\n' >"$work/client/net.conf"
echo qm5 >"$work/local/dll.conf"

# The board's settings, naming a source only for the scan that waits on one below.
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n' >"$work/qm5.ini"
SANE_CONFIG_DIR="$work/server" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" QM5_SETTINGS="$work/qm5.ini" \
  saned -l -e -d 1 -b 127.0.0.1 -p "$port" >"$work/saned.log" 2>&1 &
saned_pid=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$saned_pid" 2>/dev/null || fail "saned ended: $(cat "$work/saned.log")"
  sleep 0.1
done

remote() { SANE_CONFIG_DIR="$work/client" timeout 60 scanimage "$@"; }
local_() { SANE_CONFIG_DIR="$work/local" LD_LIBRARY_PATH="$bin" TMP="$work/tmp" timeout 60 scanimage "$@"; }

remote -L >"$work/list" 2>"$work/err" || fail "scanimage -L: $(cat "$work/err")"
grep -q "device \`net:127.0.0.1:qm5:QM5Capt' is a Vorrel Vorrel QM5 Capture frame grabber" "$work/list" ||
  fail "the remote device is not listed: $(cat "$work/list")"

# A still picture, so that both sides see the same frame.
"$bin/qm5host" acquire -o "$work/picture.png" >/dev/null 2>"$work/err" || fail "qm5host: $(cat "$work/err")"
for args in "--format=pnm" "--format=pnm --mode Gray -l 5 -t 7 -x 300 -y 200"; do
  # shellcheck disable=SC2086
  remote -d net:127.0.0.1:qm5:QM5Capt --video-source "$work/picture.png" $args >"$work/remote.pnm" 2>"$work/err" ||
    fail "remote scan ($args): $(cat "$work/err")"
  grep -v '^scanimage: \|^Output format is not set' "$work/err" && fail "remote scan ($args): the backend spoke"
  # shellcheck disable=SC2086
  local_ -d qm5 --video-source "$work/picture.png" $args >"$work/local.pnm" 2>"$work/err" ||
    fail "local scan ($args): $(cat "$work/err")"
  [ -s "$work/local.pnm" ] || fail "local scan ($args): no frame"
  cmp -s "$work/remote.pnm" "$work/local.pnm" || fail "the remote frame ($args) differs from the local one"
done
# A source that never gives a frame (a filter graph that drops each one): the
# remote scan fails once the timeout has run out for sane_open's look at the
# source and once for sane_start, and saned's process for it ends with it.
printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=2\nsource=lavfi:testsrc2=s=64x64,select=0\n' >"$work/qm5.ini"
SANE_CONFIG_DIR="$work/client" timeout -s KILL 12 scanimage -d net:127.0.0.1:qm5:QM5Capt --format=pnm \
  >/dev/null 2>"$work/err"
status=$?
[ "$status" -ne 137 ] || fail "a remote scan waiting on a source that never gives a frame did not end"
[ "$status" -ne 0 ] || fail "a remote scan of a source that never gives a frame succeeded"
for _ in $(seq 30); do
  [ -z "$(pgrep -P "$saned_pid")" ] && break
  sleep 0.1
done
[ -z "$(pgrep -P "$saned_pid")" ] || fail "saned's process for the failed scan outlived it"
grep -q '^\[qm5\]\|^qm5:\|^overlay:' "$work/saned.log" && fail "the backend wrote to saned's standard error: $(cat "$work/saned.log")"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left: $(ls "$work/tmp")"
echo "remote frames are the local ones"
