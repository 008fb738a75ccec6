#!/bin/sh
# The size of our RLE8 files against ImageMagick's RLE8 writer on the same
# 8-bit pictures (a photograph-like and a screenshot-like one).
#   bench/rle8_size.sh BUILD_DIR
set -eu
build=$1
bmpf=$build/tools/bmpf/bmpf
dir=$(mktemp -d /tmp/bmpf-rle8-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/bench/bench_make_files" "$dir"
printf '%-10s %12s %12s %12s %8s\n' picture stored ours imagemagick ratio
for f in stored8 rle8-screen; do
  "$bmpf" convert "$dir/$f.bmp" "$dir/$f-ours.bmp" --format rle --depth 8
  convert-im6.q16 "$dir/$f.bmp" -type Palette -compress RLE "BMP3:$dir/$f-im.bmp"
  stored=$(stat -c %s "$dir/$f.bmp")
  ours=$(stat -c %s "$dir/$f-ours.bmp")
  im=$(stat -c %s "$dir/$f-im.bmp")
  ratio=$(awk -v a="$ours" -v b="$im" 'BEGIN { printf "%.3f", a / b }')
  printf '%-10s %12s %12s %12s %8s\n' "$f" "$stored" "$ours" "$im" "$ratio"
done
