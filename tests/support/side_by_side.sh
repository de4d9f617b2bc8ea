#!/usr/bin/env bash
# Runs test scripts that spend their time waiting (for a timeout, for GIMP to
# start) at the same time, as one ctest entry, so that their waits share one of
# the suite's jobs rather than each holding one. Each command's output is shown
# under its name; the run fails when any fails, and is skipped (77) only when
# all are.
# Usage: side_by_side.sh NAME COMMAND [ARGUMENT...] [:: NAME COMMAND [ARGUMENT...]]...
set -u
work=$(mktemp -d /tmp/qm5-side-XXXXXX)
trap 'rm -rf "$work"' EXIT
names=()
pids=()
start() {
  local name=$1
  shift
  names+=("$name")
  "$@" >"$work/${#pids[@]}.log" 2>&1 &
  pids+=($!)
}
command=()
for argument in "$@" ::; do
  if [ "$argument" = :: ]; then
    [ ${#command[@]} -ge 2 ] || { echo "side_by_side.sh: a NAME and a COMMAND each" >&2; exit 2; }
    start "${command[@]}"
    command=()
  else
    command+=("$argument")
  fi
done
failed=0
skipped=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  status=$?
  echo "== ${names[$i]}: status $status"
  cat "$work/$i.log"
  case $status in
  0) ;;
  77) skipped=$((skipped + 1)) ;;
  *) failed=1 ;;
  esac
done
[ "$failed" -eq 0 ] || exit 1
[ "$skipped" -lt ${#pids[@]} ] || exit 77
exit 0
