# Sourced by the GIMP tests: GIMP 2.10 headless in a profile of the test's own,
# whose plug-in-path holds the plug-in under test and, of GIMP's own, only the
# two the tests call (Script-Fu for the batch commands, file-png to save), so
# that a start queries three plug-ins. The sourcing script sets `work`.
# Usage: use_gimp_profile PLUG_IN_FOLDER; then run_gimp BATCH_COMMAND...

use_gimp_profile() {
  command -v gimp-console-2.10 >/dev/null || fail "gimp-console-2.10 is missing (scripts/install-deps installs gimp)"
  local own=$work/gimp-own
  mkdir -p "$work/gimp-profile" "$own" "$work/runtime"
  chmod 700 "$work/runtime"
  for plug_in in script-fu file-png; do ln -sfn "/usr/lib/gimp/2.0/plug-ins/$plug_in" "$own/$plug_in"; done
  printf '(plug-in-path "%s:%s")\n' "$1" "$own" >"$work/gimp-profile/gimprc"
  export GIMP2_DIRECTORY=$work/gimp-profile XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
  # The module's temporary files in a private folder of the test's own.
  export XDG_RUNTIME_DIR=$work/runtime
  unset TMP TEMP QM5_SETTINGS QM5_PLUGINS
  # GIMP's libraries hold what they took until the plug-in's process ends.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
}

# GIMP exits 0 whatever its batch commands did: callers read its output.
run_gimp() {
  local commands=()
  for command in "$@"; do commands+=(-b "$command"); done
  timeout 60 gimp-console-2.10 -i -d -f "${commands[@]}" -b '(gimp-quit 0)' 2>&1
}

# A Script-Fu expression that saves image IMG to FILE as PNG, uncompressed.
save_png() { echo "(file-png-save2 1 $1 (car (gimp-image-get-active-drawable $1)) \"$2\" \"$2\" 0 0 0 0 0 0 0 0 0)"; }
