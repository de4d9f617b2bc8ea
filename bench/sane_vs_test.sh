#!/usr/bin/env bash
# One frame from the QM5 backend against one from SANE's own test backend at
# the same size (768 x 576, 8-bit RGB), both through the stock scanimage as PNM.
# Prints the mean time of each over RUNS runs and their ratio.
#   bench/sane_vs_test.sh [BIN_DIR] [RUNS]     BIN_DIR: build/default/bin
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=${2:-5}
[[ -e "$bin/libsane-qm5.so.1" ]] || { echo "no libsane-qm5.so.1 in $bin: build it first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'qm5\ntest\n' > "$work/dll.conf"
# The temporary folder stays what the user has: the platform picks one of theirs.
export SANE_CONFIG_DIR="$work" LD_LIBRARY_PATH="$bin"

# 160 mm x 120 mm at 122 dpi is 768 x 576 pixels in the test backend.
qm5_args=(-d qm5 --format=pnm)
test_args=(-d test --mode Color --depth 8 --resolution 122 -x 160 -y 120 --format=pnm)

size_of() { head -c 64 "$1" | sed -n 3p; }

mean_seconds() {
    local out=$1; shift
    timeout 120 scanimage "$@" > "$out"  # warm-up, and the size check below
    local start end
    start=$(date +%s.%N)
    for ((i = 0; i < runs; ++i)); do timeout 120 scanimage "$@" > "$out"; done
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="$runs" 'BEGIN { print (e - s) / n }'
}

qm5=$(mean_seconds "$work/qm5.pnm" "${qm5_args[@]}")
test=$(mean_seconds "$work/test.pnm" "${test_args[@]}")
[[ "$(size_of "$work/qm5.pnm")" == "$(size_of "$work/test.pnm")" ]] ||
    { echo "frame sizes differ: $(size_of "$work/qm5.pnm") vs $(size_of "$work/test.pnm")" >&2; exit 1; }

printf 'frame: %s, %d runs each\n' "$(size_of "$work/qm5.pnm")" "$runs"
printf 'scanimage -d qm5:  %.3f s\n' "$qm5"
printf 'scanimage -d test: %.3f s\n' "$test"
printf 'ratio qm5/test:    %.2f\n' "$(awk -v a="$qm5" -v b="$test" 'BEGIN { print a / b }')"
