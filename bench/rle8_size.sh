#!/bin/sh
# The size of our RLE8 files against ImageMagick's RLE8 writer on the same
# 8-bit pictures (a photograph-like and a screenshot-like one).
#   bench/rle8_size.sh BUILD_DIR
set -eu
build=$1
bmpf=$build/bin/bmpf
dir=$(mktemp -d /tmp/bmpf-rle8-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/bench/bench_make_files" "$dir"
printf '%-12s %12s %12s %12s %8s\n' picture stored ours imagemagick ratio
for f in stored8 rle8-screen; do
  # Both writers start from the same 8-bit bitmap with complete headers,
  # written by bmpf with the picture's colours kept exactly.
  "$bmpf" convert "$dir/$f.bmp" "$dir/$f-in.bmp" --format bmp --depth 8
  "$bmpf" convert "$dir/$f-in.bmp" "$dir/$f-ours.bmp" --format rle --depth 8
  convert-im6.q16 "$dir/$f-in.bmp" -type Palette -compress RLE "BMP3:$dir/$f-im.bmp"
  stored=$(stat -c %s "$dir/$f-in.bmp")
  ours=$(stat -c %s "$dir/$f-ours.bmp")
  im=$(stat -c %s "$dir/$f-im.bmp")
  bits=$(od -An -tu2 -j28 -N2 "$dir/$f-im.bmp" | tr -d ' ')
  compression=$(od -An -tu4 -j30 -N4 "$dir/$f-im.bmp" | tr -d ' ')
  [ "$bits/$compression" = 8/1 ] || echo "ImageMagick wrote $bits bits, compression $compression" >&2
  ratio=$(awk -v a="$ours" -v b="$im" 'BEGIN { printf "%.3f", a / b }')
  printf '%-12s %12s %12s %12s %8s\n' "$f" "$stored" "$ours" "$im" "$ratio"
done
