#!/bin/sh
# Instructions a pixel of the row reader (ReadRows and all it calls, the
# stand-in's row copy included) on the whole-process files, counted by
# callgrind, so that machine load does not show; with ImageMagick at hand
# also its own RLE8 files of the photograph: whole, its 1000 x 750 corner
# (rows an eighth as long, so what a row costs shows eight times as much)
# and the whole scaled to 1000 x 750 (noisier: most runs one pixel).
#   bench/instructions.sh BUILD_DIR
set -eu
build=$1
bin=$build/bench
dir=$(mktemp -d /tmp/bmpf-instr-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$bin/bench_make_files" "$dir"
files="stored24 stored8 rle8-photo rle8-photo-runs rle8-screen rle4-screen"
if command -v convert-im6.q16 >/dev/null; then
  # ImageMagick's writer starts from the 8-bit photograph with complete
  # headers, written by bmpf with its colours kept exactly.
  "$build/bin/bmpf" convert "$dir/stored8.bmp" "$dir/in8.bmp" --format bmp --depth 8
  convert-im6.q16 "$dir/in8.bmp" -type Palette -compress RLE "BMP3:$dir/rle8-photo-im.bmp"
  convert-im6.q16 "$dir/in8.bmp" -crop 1000x750+0+0 +repage -type Palette -compress RLE "BMP3:$dir/rle8-im-corner.bmp"
  convert-im6.q16 "$dir/in8.bmp" -resize 1000x750 -type Palette -compress RLE "BMP3:$dir/rle8-im-scaled.bmp"
  files="$files rle8-photo-im rle8-im-corner rle8-im-scaled"
fi

printf '%-16s %14s %8s\n' file instructions per_px
for f in $files; do
  n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='bmpf::ReadRows*' \
        "$bin/bench_load_once" "$dir/$f.bmp" 2>&1 | sed -n 's/.*Collected : //p' | tr -d ',')
  w=$(od -An -tu4 -j18 -N4 "$dir/$f.bmp" | tr -d ' ')
  h=$(od -An -tu4 -j22 -N4 "$dir/$f.bmp" | tr -d ' ')
  printf '%-16s %14s %8s\n' "$f" "$n" "$(awk -v n="$n" -v p="$((w * h))" 'BEGIN { printf "%.2f", n / p }')"
done
