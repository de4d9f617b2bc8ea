#!/usr/bin/env bash
# A run whose faces and glyph sizes are all in the caches loads neither font
# plug-in (fontconfig, FreeType), and draws the same screen as the run that
# filled the caches by asking them.
#   font_plugins_test.sh QM5HOST
set -euo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
fail() { echo "FAIL: $*" >&2; exit 1; }

loaded() { LD_DEBUG=files "$host" about --screenshot "$work/$1.png" 2>&1 >/dev/null | grep -o 'libwin16-[a-z]*\.so' | sort -u || true; }

first=$(loaded first)
grep -q libwin16-freetype.so <<<"$first" || fail "the first run rendered nothing with FreeType: $first"
grep -q libwin16-fontconfig.so <<<"$first" || fail "the first run asked fontconfig nothing: $first"
second=$(loaded second)
[ -z "$second" ] || fail "a run served from the caches loaded: $second"
cmp -s "$work/first.png" "$work/second.png" || fail "the cached glyphs draw another screen"
echo "cached runs load no font plug-in"
