#!/bin/bash
# Peak memory (maximum resident set, /usr/bin/time's %M) and wall time of
# bmpf's reductions of an 8000 x 6000 24-bit photograph (144 MB) to a
# palette: 8-bit and 4-bit BMP, RLE8 and RLE4. A reduction holds the image
# at its own depth and one index a pixel (48 MB), and reads its rows one at
# a time as RGBA: about 195 MB, where an RGBA copy would add 192 MB.
#   bench/palette_reduction.sh BMPF
set -eu
bmpf=$1
dir=$(mktemp -d /tmp/bmpf-reduction-XXXXXX)
trap 'rm -rf "$dir"' EXIT
convert-im6.q16 -seed 7 -size 8000x6000 plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 \
  -type truecolor BMP3:"$dir/photo24.bmp" 2>/dev/null || test -s "$dir/photo24.bmp"

printf '%-32s %11s %10s\n' conversion "peak RSS" time
for conversion in "8-bit BMP:out.bmp --depth 8" "4-bit BMP:out.bmp --depth 4" "RLE8:out.bmp --format rle --depth 8" \
  "RLE4:out.bmp --format rle --depth 4"; do
  name=${conversion%%:*}
  read -r -a args <<<"${conversion#*:}"
  /usr/bin/time -f "%M %e" -o "$dir/time" "$bmpf" convert "$dir/photo24.bmp" "$dir/${args[0]}" "${args[@]:1}" -q
  read -r kb seconds <"$dir/time"
  printf '%-32s %8d KB %8.2f s\n' "8000x6000 24-bit -> $name" "$kb" "$seconds"
  rm -f "$dir/out.bmp"
done
