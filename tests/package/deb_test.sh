#!/usr/bin/env bash
# Builds the Debian package from the build tree as `make package` does, checks it
# with lintian, unpacks it into a temporary root and runs qm5host and scanimage
# from there: the installed programs as a user of the package meets them, but
# for the root they lie under.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset QM5_PLUGINS SANE_CONFIG_DIR

# A package directory of its own, so that a run beside `make package`, or a
# second run, finds only its own package.
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/qm5capture_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}

# Warnings fail too: each one is something Debian asks to be different.
lintian --fail-on error,warning "$deb" || fail "lintian rejects the package"
# Hardening shows only among the informational tags, every binary being
# reachable from what a SANE client sends.
hardening=$(lintian --pedantic -I "$deb" 2>/dev/null | grep -e '-hardening-\|: hardening-' || true)
[ -z "$hardening" ] || fail "binaries without Debian's hardening: $hardening"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the project's $version"
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps reads them from every binary, the window back end's SDL2 too;
# libavdevice, which the video plug-in loads itself for a capture device, is named.
for library in libc6 libstdc++6 libsdl2 libavformat libavdevice libpng16 libfontconfig1 libfreetype6; do
  grep -q "$library" <<<"$depends" || fail "no dependency on $library was computed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles"
diff <(sort "$work/conffiles") <(cd "$root" && find etc -type f | sed 's|^|/|' | sort) \
  || fail "the files in /etc and the conffiles differ"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=usr/lib/$multiarch/qm5capture
for file in usr/bin/qm5host "$private/libwin16.so" "$private/libwin16-window.so" "$private/libwin16-fontconfig.so" "$private/libwin16-freetype.so" "$private/plugins/QM5Capt.8ba" \
            "usr/lib/$multiarch/sane/libsane-qm5.so.1" etc/sane.d/dll.d/qm5 etc/sane.d/qm5.conf etc/qm5capture/qm5.ini \
            usr/share/man/man1/qm5host.1.gz usr/share/man/man5/sane-qm5.5.gz usr/share/doc/qm5capture/copyright; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
outside=$(cd "$root" && find . -type f | grep -Ev "^\./(etc|usr/bin|usr/lib/$multiarch/(qm5capture|sane)|usr/share/(doc|man|lintian))/" || true)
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
echo "the package installs, and runs from where it is unpacked"
