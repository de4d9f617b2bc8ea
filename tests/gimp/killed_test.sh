#!/usr/bin/env bash
# GIMP 2.10 ends a plug-in whose progress is cancelled by killing its process,
# so the module's Finish never runs: the plug-in is killed in the middle of a
# capture (the board's save held up by the settings), and the next capture
# from GIMP removes what it left, and only that; nothing is left after it.
# Usage: killed_test.sh GIMP_PLUG_IN_FOLDER
set -uo pipefail
plug_ins=$(cd "$1" && pwd)
work=$(mktemp -d)
gimp_pid=
. "$(dirname "$0")/../support/x_server.sh"
. "$(dirname "$0")/gimp_profile.sh"
trap 'end_process "$gimp_pid"; rm -rf "$work"' EXIT
use_gimp_profile "$plug_ins"
procedure=plug-in-qm5capture-qm5capt
temporary=$XDG_RUNTIME_DIR/win16
cd "$work" || fail "no work folder"

printf '[mci]\nvorqm5=qm5\n\n[qm5]\nsave-delay=1000\n' >"$work/slow.ini"
export QM5_SETTINGS=$work/slow.ini
# The sweep of an ended run's files leaves a trace line.
export WIN16_TRACE=1
gimp-console-2.10 -i -d -f -b "($procedure 1 \"\" \"\")" \
  -b "(let* ((image (car ($procedure 1 \"\" \"\")))) $(save_png image "$work/after.png"))" \
  -b '(gimp-quit 0)' >"$work/out" 2>&1 &
gimp_pid=$!

# The first capture, waiting on the board's save with its temporary files claimed.
plug_in=
for _ in $(seq 100); do
  plug_in=$(pgrep -P "$gimp_pid" -x qm5capture)
  [ -n "$plug_in" ] && ls "$temporary"/*.LCK >/dev/null 2>&1 && break
  plug_in=
  sleep 0.05
done
[ -n "$plug_in" ] || fail "no capture with claimed temporary files came: $(cat "$work/out")"
left=$(ls "$temporary")
kill -KILL "$plug_in"

for _ in $(seq 200); do
  kill -0 "$gimp_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$gimp_pid" 2>/dev/null && fail "GIMP did not end after the second capture: $(cat "$work/out")"
wait "$gimp_pid"
gimp_pid=

grep -q "Procedure execution of $procedure failed" "$work/out" || fail "the killed capture is not an error: $(cat "$work/out")"
[ "$(identify -format %wx%h "$work/after.png" 2>/dev/null)" = 768x576 ] ||
  fail "the capture after the kill saved no frame: $(cat "$work/out")"
grep -q "removed the files an ended run left" "$work/out" ||
  fail "the capture after the kill did not remove what the killed one left ($left): $(cat "$work/out")"
[ -z "$(ls -A "$temporary")" ] || fail "left in the temporary folder after the next capture: $(ls -A "$temporary")"
echo "the capture after a killed one removed its files:" $left
