#!/bin/bash
# Same-depth conversions on two builds of bmpf side by side: a 4000 x 3000
# photograph-like picture (as bench/end_to_end.sh makes it) as
#   24-bit BMP -> 24-bit BMP      bmpf convert in24.bmp out.bmp
#   RLE8       -> 8-bit BMP       bmpf convert rle8.bmp out.bmp --format bmp
# each beside a plain copy of its output (cat out > copy), the commands of a
# row taken in turn, RUNS times (default 7), pinned to CORES (default 0,1);
# the median wall time counts. Prints the medians, NEW / OLD, NEW / copy,
# and the peak resident memory of each build (/usr/bin/time's %M).
# Goals: NEW / OLD at most 1; NEW / copy at most 1.5 (24-bit) and 2 (RLE8);
# the memory of NEW kept.
#   bench/same_depth.sh OLD_BMPF NEW_BMPF
set -eu
. "$(dirname "$0")/measure.sh"
shopt -s inherit_errexit
old=$(realpath "$1")
new=$(realpath "$2")
runs=${RUNS:-7}
cores=${CORES:-0,1}
im=convert-im6.q16
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-same-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

$im -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 photo.png
$im photo.png -type truecolor BMP3:in24.bmp
$im photo.png -colors 256 -type palette -compress none BMP3:photo8.bmp
$im photo8.bmp -compress RLE BMP3:rle8.bmp


printf '%-18s %9s %9s %9s %9s %9s %10s %10s\n' conversion copy_us old_us new_us new/old new/copy old_KiB new_KiB
# row NAME IN [OPTION...]: one conversion on both builds and the copy.
row() {
  local name=$1 in=$2
  shift 2
  local c="" o="" n=""
  "$new" -q convert "$in" out.bmp "$@"
  "$old" -q convert "$in" old.bmp "$@"
  cmp -s out.bmp old.bmp || echo "  ($name: the two builds' outputs differ)"
  for _ in $(seq 1 "$runs"); do
    c="$c $(micros taskset -c "$cores" sh -c 'cat out.bmp > copy.bmp')"
    o="$o $(micros taskset -c "$cores" "$old" -q convert "$in" old.bmp "$@")"
    n="$n $(micros taskset -c "$cores" "$new" -q convert "$in" new.bmp "$@")"
  done
  c=$(echo "$c" | median) o=$(echo "$o" | median) n=$(echo "$n" | median)
  printf '%-18s %9s %9s %9s %9.2f %9.2f %10s %10s\n' "$name" "$c" "$o" "$n" \
    "$(awk -v a="$n" -v b="$o" 'BEGIN { print a / b }')" "$(awk -v a="$n" -v b="$c" 'BEGIN { print a / b }')" \
    "$(peak_kib "$old" -q convert "$in" old.bmp "$@")" "$(peak_kib "$new" -q convert "$in" new.bmp "$@")"
}
row "24 -> 24-bit BMP" in24.bmp
row "RLE8 -> 8-bit BMP" rle8.bmp --format bmp
