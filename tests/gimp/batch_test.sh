#!/usr/bin/env bash
# The plug-in in GIMP 2.10 run headless (gimp-console) in a private profile.
#   menu:   registered under File > Create > Acquire with the module's own title,
#           its About box beside; a script's call returns the board's test
#           pattern as qm5host captures it; a bad source or MCI device is an
#           execution error with its reason, and leaves no image.
#   stills: stills of odd sizes come back pixel for pixel as qm5host captures them.
#   settings: in a German GIMP the settings' fractions of seconds still read; a
#           setting the board refuses is the error's reason.
# Usage: batch_test.sh BIN_DIR GIMP_PLUG_IN_FOLDER menu|stills|settings
set -uo pipefail
bin=$(cd "$1" && pwd)
plug_ins=$(cd "$2" && pwd)
part=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/x_server.sh"
. "$(dirname "$0")/gimp_profile.sh"
use_gimp_profile "$plug_ins"
procedure=plug-in-qm5capture-qm5capt
cd "$work" || fail "no work folder"

# Script-Fu acquiring SOURCE through DEVICE and saving the image to FILE.
acquire_to() { echo "(let* ((image (car ($procedure 1 \"$1\" \"$2\")))) $(save_png image "$3"))"; }
count_images='(gimp-message (string-append "images: " (number->string (car (gimp-image-list)))))'

# GIMP's file equals qm5host's capture of the source (empty: the board's pattern).
same_frame() {  # GIMP_FILE SOURCE
  [ -s "$1" ] || fail "GIMP saved no image for source '$2': $out"
  "$bin/qm5host" acquire ${2:+--source "$2"} -o "$work/host.png" >/dev/null 2>"$work/host.err" ||
    fail "qm5host acquire failed for '$2': $(cat "$work/host.err")"
  [ "$(identify -format %wx%h "$1")" = "$(identify -format %wx%h "$work/host.png")" ] ||
    fail "GIMP's frame of '$2' is $(identify -format %wx%h "$1"), qm5host's $(identify -format %wx%h "$work/host.png")"
  differing=$(compare -metric AE "$work/host.png" "$1" null: 2>&1)
  [ "$differing" = 0 ] || fail "GIMP's frame of '$2' differs from qm5host's in $differing pixels"
}

case $part in
menu)
  out=$(run_gimp "$(acquire_to "" "" "$work/pattern.png")" \
                 "($procedure 1 \"$work/no-such-clip.mkv\" \"\")" "($procedure 1 \"\" \"vorqm6\")" \
                 "($procedure-about 1)" "$count_images")
  rc=$work/gimp-profile/pluginrc
  grep -A12 "(proc-def \"$procedure\"" "$rc" >"$work/entry" || fail "$procedure is not in pluginrc: $out"
  grep -q '"Vorrel QM5 Capture\.\.\."' "$work/entry" || fail "the menu label is not the module's title: $(cat "$work/entry")"
  grep -q '(menu-path "<Image>/File/Create/Acquire")' "$work/entry" ||
    fail "not under File > Create > Acquire: $(cat "$work/entry")"
  grep -A12 "(proc-def \"$procedure-about\"" "$rc" | grep -q '"About Vorrel QM5 Capture\.\.\."' ||
    fail "no About procedure in pluginrc"
  same_frame "$work/pattern.png" ""
  grep -q "Procedure execution of $procedure failed: qm5: $work/no-such-clip.mkv: No such file or directory; Vorrel QM5 Capture Error: MCI could not open an overlay device\..* Cannot open $work/no-such-clip.mkv: No such file or directory" <<<"$out" ||
    fail "a bad source is not an execution error with its reason: $out"
  grep -q "Procedure execution of $procedure failed: the MCI device must be vorqm5 or overlay, not \"vorqm6\"" <<<"$out" ||
    fail "a bad MCI device is not an execution error with its reason: $out"
  grep -q "images: 1$" <<<"$out" || fail "the failed calls left images: $out"
  ! grep -q "Procedure execution of $procedure-about failed" <<<"$out" || fail "the About box failed headless: $out"

  echo "registered with the module's title; the pattern as qm5host captures it; failures explained" ;;
settings)
  printf '[mci]\nvorqm5=qm5\n\n[qm5]\nsize=full\n' >"$work/refused.ini"
  out=$(QM5_SETTINGS=$work/refused.ini run_gimp "($procedure 1 \"\" \"\")")
  grep -q "Procedure execution of $procedure failed: qm5: size=full is .*; Vorrel QM5 Capture Error: MCI could not open an overlay device" <<<"$out" ||
    fail "a refused setting is not the reason of the error: $out"

  # libgimp gives the plug-in the user's locale, whose decimal mark may be a
  # comma: the settings' seconds mean the same in it.
  mkdir "$work/locale"
  localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" || fail "no German locale could be made (the locales package)"
  printf '[mci]\nvorqm5=qm5\n\n[qm5]\nstart=0.5\nkeep-open=1.5\n' >"$work/seconds.ini"
  export QM5_SETTINGS=$work/seconds.ini LOCPATH=$work/locale
  { export LC_ALL=de_DE.UTF-8; } 2>/dev/null  # for GIMP; this shell has no such locale
  out=$(run_gimp "$(acquire_to "" "" "$work/german.png")")
  [ -s "$work/german.png" ] || fail "settings with fractions of seconds fail in a German GIMP: $out"
  echo "a refused setting explained; the settings' seconds read alike in a German GIMP" ;;
stills)
  sizes=(1x1 37x5 426x31 1366x2)
  commands=()
  for size in "${sizes[@]}"; do
    ffmpeg -v error -f lavfi -i "testsrc2=size=320x240,scale=${size/x/:}" -frames:v 1 -pix_fmt rgb24 "$work/still-$size.png" ||
      fail "ffmpeg made no $size still"
    commands+=("$(acquire_to "$work/still-$size.png" vorqm5 "$work/gimp-$size.png")")
  done
  out=$(run_gimp "${commands[@]}")
  for size in "${sizes[@]}"; do same_frame "$work/gimp-$size.png" "$work/still-$size.png"; done
  echo "stills of ${sizes[*]} as qm5host captures them" ;;
*) fail "no part $part" ;;
esac
[ -z "$(ls -A "$XDG_RUNTIME_DIR/win16" 2>/dev/null)" ] || fail "temporary files left: $(ls "$XDG_RUNTIME_DIR/win16")"
