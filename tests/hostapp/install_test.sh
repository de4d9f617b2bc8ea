#!/usr/bin/env bash
# Installs the capture module's files into a fresh prefix and runs the installed
# qm5host from there, so that the default plug-ins folder, the RPATHs and the
# settings file are checked as a user meets them.
# Usage: install_test.sh BUILD_DIR FAKE_MODULE_FOLDER LIBDIR (lib/<multiarch>)
set -euo pipefail
build=$1
fake_folder=$2
libdir=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component qm5capture >/dev/null
host=$prefix/bin/qm5host
fail() { echo "FAIL: $*" >&2; exit 1; }

private=$libdir/qm5capture
for file in bin/qm5host "$private/libwin16.so" "$private/libwin16-window.so" "$private/libwin16-fontconfig.so" "$private/libwin16-freetype.so" "$private/libqm5-video.so" "$private/plugins/QM5Capt.8ba" \
            "$libdir/sane/libsane-qm5.so.1" etc/qm5capture/qm5.ini etc/sane.d/dll.d/qm5; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done

# Run from elsewhere, so that nothing is found through the working folder, and
# with caches of its own: the fonts are asked of the installed fontconfig
# plug-in, and no installed copy leaves its glyphs among the user's caches.
cd /
export XDG_CACHE_HOME=$prefix/cache
listing=$("$host" list) || fail "qm5host list failed: $listing"
grep -q "^Vorrel QM5 Capture\.\.\.	$prefix/$private/plugins/QM5Capt.8ba$" <<<"$listing" \
  || fail "the installed module is not listed: $listing"

listing=$("$host" --plugins "$fake_folder" list) || fail "qm5host --plugins list failed: $listing"
grep -q "^Vorrel QM5 Capture\.\.\." <<<"$listing" || fail "--plugins hides the default folder: $listing"
grep -q "^Scripted Fake\.\.\.	$fake_folder/" <<<"$listing" || fail "--plugins adds no folder: $listing"

# The module default of the other commands comes from the installed folder too,
# and the devices from the installed settings file.
image=$prefix/out.png
"$host" acquire -o "$image" >/dev/null 2>&1 || fail "the installed acquire failed"
[ -s "$image" ] || fail "the installed acquire wrote no image"
"$host" info | grep -q "QM5Capt" || fail "qm5host info does not find the installed module"
printf '\n[qm5]\nstandard=ntsc\n' >>"$prefix/etc/qm5capture/qm5.ini"
out=$("$host" acquire -o "$image" 2>&1) || fail "the installed acquire failed with NTSC settings: $out"
grep -q "(640 x 480)" <<<"$out" || fail "the installed settings file is not read: $out"

# The window back end is found beside the installed platform library: without
# a display it is its own complaint that comes back.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$host" acquire --window -o "$prefix/none.png" 2>&1 >/dev/null) && \
  fail "--window without a display succeeded"
grep -q "no display" <<<"$err" || fail "the installed window back end is not found: $err"

# So are the video sources, loaded only when one is asked for.
"$host" acquire --source lavfi:testsrc2=size=64x48 -o "$prefix/video.ppm" >/dev/null 2>&1 \
  || fail "the installed video sources are not found"
[ -s "$prefix/video.ppm" ] || fail "the installed video acquire wrote no image"

# A folder named with --plugins comes first for the module default.
"$host" --plugins "$fake_folder" info | grep -q "FakeAcq" || fail "--plugins does not choose the module"
echo "installed layout works"
