#!/bin/bash
# Signals at random moments of headless acquisitions, ten runs at a time, in a
# temporary folder of the test's own. SIGTERM, SIGHUP, one Ctrl-C or two: each
# run ends with 0 or 128 + the first signal, leaves no temporary file, no part
# of an image and no image unless it ended with 0. SIGKILL: whatever the killed
# runs leave, the next ordinary run removes, and the folder is empty after it.
set -u
host=$1
work=$(mktemp -d /tmp/qm5-signals-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

unset TMP TEMP
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/out"
temporary=$XDG_RUNTIME_DIR/win16
# Each sweep of an ended run's files leaves a trace line; the cancelled runs must need none.
export WIN16_TRACE=1

# Run $1 ends with signal $2 (TERM, HUP, INT, INT2: Ctrl-C twice, KILL) after
# up to 80 ms; its status goes to status/$1.
one_run() {
  local n=$1 how=$2
  "$host" acquire -o "$work/out/$n.png" >/dev/null 2>"$work/err/$n" &
  local pid=$!
  sleep "0.0$((RANDOM % 80))"
  case $how in
    INT2) kill -INT "$pid" 2>/dev/null; kill -INT "$pid" 2>/dev/null ;;
    *) kill -"$how" "$pid" 2>/dev/null ;;
  esac
  wait "$pid"
  echo $? >"$work/status/$n"
}

runs() {  # FIRST COUNT SIGNAL...: COUNT runs from number FIRST, the signals in turn
  local first=$1 count=$2
  shift 2
  local signals=("$@")
  for ((i = 0; i < count; i++)); do
    # Without its notes of jobs killed.
    one_run $((first + i)) "${signals[i % ${#signals[@]}]}" 2>/dev/null &
    if (((i + 1) % 10 == 0)); then wait; fi
  done
  wait
}

mkdir "$work/err" "$work/status"
runs 0 100 TERM HUP INT INT2
declare -A expected=([0]=143 [1]=129 [2]=130 [3]=130)
for ((n = 0; n < 100; n++)); do
  status=$(cat "$work/status/$n")
  image=$work/out/$n.png
  if [ "$status" -eq 0 ]; then
    [ -s "$image" ] || fail "run $n ended with 0 but wrote no image"
  else
    [ "$status" -eq "${expected[$((n % 4))]}" ] || fail "run $n: status $status: $(cat "$work/err/$n")"
    [ ! -e "$image" ] || fail "run $n ended with $status but left an image"
  fi
done
left=$(ls -A "$temporary" 2>/dev/null)
[ -z "$left" ] || fail "cancelled runs left in the temporary folder: $left"
grep -l "removed the files an ended run left" "$work"/err/* && fail "a cancelled run left files that a later run removed"
left=$(ls -A "$work/out" | grep -v '^[0-9]*\.png$')
[ -z "$left" ] || fail "cancelled runs left beside their images: $left"

runs 100 100 KILL
killed_left=$(ls -A "$temporary" | wc -l)
"$host" acquire -o "$work/out/last.png" >/dev/null 2>"$work/err/last" || fail "the run after the kills: $(cat "$work/err/last")"
left=$(ls -A "$temporary")
[ -z "$left" ] || fail "left in the temporary folder after the kills and one run: $left"
echo "ok: 100 runs signalled and cancelled; 100 killed, leaving $killed_left files that the next run removed"
