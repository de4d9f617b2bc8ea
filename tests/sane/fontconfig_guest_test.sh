#!/usr/bin/env bash
# A front end that uses fontconfig itself scans through the backend and exits
# cleanly, whatever state the backend's face cache is in: missing with its
# folder writable, or impossible to write (a file where its folder would be),
# so that the backend must ask fontconfig for the dialog's faces in the
# front end's own process. Usage: fontconfig_guest_test.sh BIN_DIR PROGRAM
set -uo pipefail
bin=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/tmp" "$work/writable"
: >"$work/in-the-way"
failures=0
# case name, then XDG_CACHE_HOME
while read -r name cache; do
  if ! out=$(XDG_CACHE_HOME="$cache" SANE_CONFIG_DIR="$work/config" TMP="$work/tmp" \
      "$program" "$bin/libsane-qm5.so.1" 2>&1); then
    echo "FAIL ($name): the front end did not exit cleanly: $out" >&2
    failures=$((failures + 1))
  fi
done <<CASES
missing-cache $work/writable
unwritable-cache $work/in-the-way
CASES
exit $((failures > 0))
