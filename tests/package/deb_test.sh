#!/usr/bin/env bash
# Builds the Debian packages from the build tree as `make package` does (step
# build), checks them with lintian and looks at what they hold (step check), and
# unpacks them into a temporary root and runs qm5host, scanimage and GIMP's
# plug-in from there (step run): the installed programs as a user of the
# packages meets them, but for the root they lie under. qm5capture-gimp is built
# and checked where the GIMP plug-in is (libgimp2.0-dev was there). ctest runs
# each step as a test of its own, check and run side by side on the packages
# that build left in PACKAGE_DIR.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR VERSION PACKAGE_DIR build|check|run
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
packages=$4
step=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset QM5_PLUGINS SANE_CONFIG_DIR

# A package directory of its own, so that a run beside `make package` finds
# only its own package.
if [ "$step" = build ]; then
  rm -rf "$packages"
  (cd "$build" && cpack -G DEB -B "$packages") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
fi
debs=("$packages"/qm5capture_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
gimp_debs=("$packages"/qm5capture-gimp_*.deb)
gimp_deb=
if [ -f "${gimp_debs[0]}" ]; then gimp_deb=${gimp_debs[0]}; fi
[ -z "$gimp_deb" ] && [ -d "$build/gimp-plug-ins" ] && fail "the GIMP plug-in is built, but cpack made no qm5capture-gimp package"
[ "$step" != build ] || { echo "the packages are built: $deb $gimp_deb"; exit 0; }

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=usr/lib/$multiarch/qm5capture
root=$work/root
dpkg-deb -x "$deb" "$root"
[ -z "$gimp_deb" ] || dpkg-deb -x "$gimp_deb" "$root"

check_package() {
  # Warnings fail too: each one is something Debian asks to be different. One
  # run of lintian, its slowest step, tells both.
  tags=$(lintian --pedantic -I --fail-on error,warning "$deb" 2>/dev/null) ||
    fail "lintian rejects the package: $tags"
  # Hardening shows only among the informational tags, every binary being
  # reachable from what a SANE client sends.
  hardening=$(grep -e '-hardening-\|: hardening-' <<<"$tags" || true)
  [ -z "$hardening" ] || fail "binaries without Debian's hardening: $hardening"

  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the project's $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  # dpkg-shlibdeps reads them from every binary, the window back end's SDL2 too;
  # libavdevice, which the video plug-in loads itself for a capture device, is named.
  for library in libc6 libstdc++6 libsdl2 libavformat libavdevice libpng16 libfontconfig1 libfreetype6; do
    grep -q "$library" <<<"$depends" || fail "no dependency on $library was computed: $depends"
  done

  if [ -n "$gimp_deb" ]; then
    tags=$(lintian --pedantic -I --fail-on error,warning "$gimp_deb" 2>/dev/null) ||
      fail "lintian rejects the GIMP package: $tags"
    hardening=$(grep -e '-hardening-\|: hardening-' <<<"$tags" || true)
    [ -z "$hardening" ] || fail "the GIMP plug-in without Debian's hardening: $hardening"
    gimp_depends=$(dpkg-deb -f "$gimp_deb" Depends)
    grep -q "qm5capture (= $version)" <<<"$gimp_depends" || fail "qm5capture-gimp does not depend on this qm5capture: $gimp_depends"
    grep -q "libgimp2.0" <<<"$gimp_depends" || fail "no dependency on libgimp2.0 was computed: $gimp_depends"
    # A SANE user's package pulls nothing of GIMP's.
    ! grep -q "gimp\|gegl\|babl" <<<"$depends" || fail "qm5capture depends on GIMP's libraries: $depends"
  fi

  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles"
  diff <(sort "$work/conffiles") <(cd "$root" && find etc -type f | sed 's|^|/|' | sort) \
    || fail "the files in /etc and the conffiles differ"

  for file in usr/bin/qm5host "$private/libwin16.so" "$private/libwin16-window.so" "$private/libwin16-fontconfig.so" "$private/libwin16-freetype.so" "$private/plugins/QM5Capt.8ba" \
              "usr/lib/$multiarch/sane/libsane-qm5.so.1" etc/sane.d/dll.d/qm5 etc/sane.d/qm5.conf etc/qm5capture/qm5.ini \
              usr/share/man/man1/qm5host.1.gz usr/share/man/man5/sane-qm5.5.gz usr/share/doc/qm5capture/copyright; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
  done
  outside=$(cd "$root" && find . -type f | grep -Ev "^\./(etc|usr/bin|usr/lib/$multiarch/(qm5capture|sane)|usr/lib/gimp/2\.0/plug-ins/qm5capture|usr/share/(doc|man|lintian))/" || true)
  [ -z "$outside" ] || fail "files outside the package's folders: $outside"

  # Nothing of the build in a binary, and every search path relative to the binary itself.
  if grep -rlF "$source" "$root" >"$work/paths"; then fail "build paths in: $(cat "$work/paths")"; fi
  while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q "ELF" || continue
    dynamic=$(readelf -d "$file")
    ! grep -q "(RPATH)" <<<"$dynamic" || fail "$file has an RPATH rather than a RUNPATH"
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' <<<"$dynamic")
    [ -z "$runpath" ] || [[ $runpath =~ ^\$ORIGIN(/[^:]*)?$ ]] || fail "$file searches $runpath"
  done < <(find "$root" -type f -print0)
  echo "the packages pass lintian and hold what they should"
}

run_package() {
  # Run from elsewhere, so that nothing is found through the working folder, and
  # with caches of their own: the fonts are asked of the packaged fontconfig
  # plug-in, and no unpacked copy leaves its glyphs among the user's caches.
  cd "$work"
  export XDG_CACHE_HOME=$work/cache
  host=$root/usr/bin/qm5host
  listing=$("$host" list) || fail "qm5host list failed: $listing"
  grep -q "^Vorrel QM5 Capture\.\.\.	$root/$private/plugins/QM5Capt\.8ba$" <<<"$listing" \
    || fail "the packaged module is not listed: $listing"
  out=$("$host" acquire -o f.png 2>&1) || fail "qm5host acquire failed: $out"
  grep -q "(768 x 576)" <<<"$out" || fail "qm5host acquire did not capture the board's frame: $out"

  export SANE_CONFIG_DIR=$root/etc/sane.d LD_LIBRARY_PATH=$root/usr/lib/$multiarch/sane
  devices=$(scanimage -L 2>&1) || fail "scanimage -L failed: $devices"
  grep -q "qm5:QM5Capt" <<<"$devices" || fail "scanimage does not list the packaged backend: $devices"
  scanimage -d qm5 -o s.png 2>"$work/scan.err" || fail "scanimage failed: $(cat "$work/scan.err")"
  # The packaged qm5.conf offers the settings' source and the pattern, nothing more.
  offered=$(scanimage -d qm5 -A 2>&1) || fail "scanimage -A failed: $offered"
  grep -q -- "--video-source default|pattern \[default\]" <<<"$offered" ||
    fail "the packaged qm5.conf offers more or less: $(grep -A1 video-source <<<"$offered")"
  grep -q -- "--video-source-text.*\[inactive\]" <<<"$offered" || fail "free text is not off in the packaged qm5.conf"
  file s.png | grep -q "PNG image data, 768 x 576" || fail "scanimage wrote no 768 x 576 frame: $(file s.png)"

  # Both read the settings of their own root's etc/: a board set to NTSC gives NTSC frames.
  printf '\n[qm5]\nstandard=ntsc\n' >>"$root/etc/qm5capture/qm5.ini"
  out=$("$host" acquire -o ntsc.png 2>&1) || fail "qm5host acquire failed with NTSC settings: $out"
  grep -q "(640 x 480)" <<<"$out" || fail "qm5host does not read the packaged settings: $out"
  scanimage -d qm5 -o ntsc.png 2>"$work/scan.err" || fail "scanimage failed: $(cat "$work/scan.err")"
  file ntsc.png | grep -q "640 x 480" || fail "the backend does not read the packaged settings: $(file ntsc.png)"
  # GIMP finds the plug-in the second package unpacked, and it the first's module and settings.
  if [ -n "$gimp_deb" ]; then
    . "$source/tests/support/x_server.sh"
    . "$source/tests/gimp/gimp_profile.sh"
    use_gimp_profile "$root/usr/lib/gimp/2.0/plug-ins"
    out=$(run_gimp "(let* ((image (car (plug-in-qm5capture-qm5capt 1 \"\" \"\")))) $(save_png image "$work/gimp.png"))")
    grep -q "(plug-in-def \"$root/usr/lib/gimp/2.0/plug-ins/qm5capture/qm5capture\"" "$GIMP2_DIRECTORY/pluginrc" ||
      fail "GIMP did not find the unpacked plug-in: $out"
    file "$work/gimp.png" | grep -q "PNG image data, 640 x 480" ||
      fail "the unpacked plug-in gave GIMP no frame of the packaged settings: $out"
  fi
  echo "the packages install, and run from where they are unpacked"
}

case $step in
check) check_package ;;
run) run_package ;;
*) fail "no step $step (build, check or run)" ;;
esac
