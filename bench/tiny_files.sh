#!/bin/bash
# Tiny files, where what a file costs apart from its pixels counts: N
# (default 10,000) 16 x 16 icons with alpha to PNG, on one CPU (taskset -c
# CORE, default 0), runs taken in turn, RUNS of each (default 3), the
# median counting:
#   bmpf -q convert -o out -j 1 in/*.ico
#   mogrify -format png *.ico                  (ImageMagick, in a copy)
#   bmpf -q extract pages.ico out              (one icon of 4,096 such pages)
# Prints milliseconds per file (per page for extract) and each against
# mogrify's per file: the goal is at most 0.5 for both.
#   bench/tiny_files.sh BMPF [N]
set -eu
. "$(dirname "$0")/measure.sh"
shopt -s inherit_errexit
bmpf=$(realpath "$1")
count=${2:-10000}
runs=${RUNS:-3}
core=${CORE:-0}
pages=4096
py=/usr/bin/python3  # Debian's, with Pillow
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-tiny-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

$py - <<'PY'
from PIL import Image, ImageDraw
im = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
ImageDraw.Draw(im).ellipse((1, 1, 14, 14), fill=(200, 40, 90, 200))
im.save("logo.png")
PY
"$bmpf" -q icon one.ico logo.png --sizes 16 >/dev/null
mkdir in magick
for i in $(seq 1 "$count"); do cp one.ico "in/icon-$i.ico"; done
cp in/*.ico magick/
# One icon of $pages pages, each its own copy of the page of one.ico.
$py - "$pages" <<'PY'
import struct, sys
n = int(sys.argv[1])
one = open("one.ico", "rb").read()
entry, image = bytearray(one[6:22]), one[22:]
out = bytearray(struct.pack("<HHH", 0, 1, n))
for i in range(n):
    struct.pack_into("<I", entry, 12, 6 + 16 * n + i * len(image))
    out += entry
for i in range(n):
    out += image
open("pages.ico", "wb").write(out)
PY


: >batch.t
: >mogrify.t
: >extract.t
for _ in $(seq 1 "$runs"); do
  rm -rf out && mkdir out
  micros taskset -c "$core" "$bmpf" -q convert -o out -j 1 in/*.ico >>batch.t
  rm -f magick/*.png
  (cd magick && micros taskset -c "$core" mogrify -format png ./*.ico) >>mogrify.t
  rm -rf out
  micros taskset -c "$core" "$bmpf" -q extract pages.ico out >>extract.t
done
[ "$(ls out | wc -l)" -eq "$pages" ] || { echo "extract wrote $(ls out | wc -l) of $pages pages" >&2; exit 1; }
[ "$(ls magick/*.png | wc -l)" -eq "$count" ] || { echo "mogrify wrote too few files" >&2; exit 1; }

batch=$(median <batch.t) magick=$(median <mogrify.t) extract=$(median <extract.t)
printf '%-34s %12s %10s\n' "median of $runs, CPU $core" "ms per file" "/ mogrify"
awk -v b="$batch" -v m="$magick" -v e="$extract" -v n="$count" -v p="$pages" 'BEGIN {
  mf = m / 1000 / n
  printf "%-34s %12.3f %10.2f\n", "bmpf convert -j 1 (" n " icons)", b / 1000 / n, b / 1000 / n / mf
  printf "%-34s %12.3f %10.2f\n", "mogrify -format png", mf, 1
  printf "%-34s %12.3f %10.2f\n", "bmpf extract (" p " pages)", e / 1000 / p, e / 1000 / p / mf
}'
