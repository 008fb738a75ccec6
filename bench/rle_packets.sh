#!/bin/sh
# RLE sizes and times on a benchmark set (a photograph-like picture plain
# and dithered, a screenshot-like drawing, icons; 8 and 4 bits): bmpf's
# packets, the module's greedy encoder, ImageMagick's -compress RLE, and the
# lower bound, side by side in one run.
#   bench/rle_packets.sh BUILD_DIR      (configured with -DBMPF_BENCH=ON)
# $BMPF_BENCH_DIR (default /tmp) holds the files; a tmpfs such as /dev/shm
# takes the disk out of the times.
set -eu
build=$1
bmpf=$build/bin/bmpf
im=convert-im6.q16
icons=${BMPF_CORPUS_DIR:-/work/shared/corpus}/icons
dir=$(mktemp -d "${BMPF_BENCH_DIR:-/tmp}/bmpf-rle-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# The pictures, as stored palette bitmaps of exactly their colours.
"$im" -size 1600x1200 -seed 7 plasma:fractal -blur 0x1 "$dir/plasma.png"
"$im" logo: -write mpr:logo +delete -size 1920x1440 tile:mpr:logo "$dir/logo.png"
files=
for bits in 8 4; do
  colours=$((1 << bits))
  "$im" "$dir/plasma.png" +dither -colors $colours -type Palette -compress None "BMP3:$dir/photo-$bits.bmp"
  "$im" "$dir/plasma.png" -dither FloydSteinberg -colors $colours -type Palette -compress None \
    "BMP3:$dir/dithered-$bits.bmp"
  "$im" "$dir/logo.png" +dither -colors $colours -type Palette -compress None "BMP3:$dir/screen-$bits.bmp"
  files="$files $dir/photo-$bits.bmp $dir/dithered-$bits.bmp $dir/screen-$bits.bmp"
  # Icon pages of 16 to 256 pixels a side, reduced by bmpf.
  for icon in pillow-hopper.ico:1 imagers-smile.ico:1 gdkpixbuf-reftests-squares.ico:1 pillow-python.ico:3 \
              pillow-pillow.ico:1; do
    name=${icon%%.ico:*}
    "$bmpf" convert "$icons/${icon%:*}" "$dir/icon-$name-$bits.bmp" --page "${icon#*:}" --format bmp --depth $bits
    files="$files $dir/icon-$name-$bits.bmp"
  done
done
mkdir "$dir/out"

echo "Whole saves from the same loaded bitmap (bytes; ms, best of 5; speed-ratio = greedy-ms / ours-ms),"
echo "bmpf packing rows on the CPUs this process may use:"
# shellcheck disable=SC2086
"$build/bench/bench_rle_packets" "$dir/out" $files
# The first CPU this process may use, for the same saves on one CPU.
cpu=$(awk '/^Cpus_allowed_list/ { split($2, a, /[-,]/); print a[1] }' /proc/self/status)
echo
echo "The same on one CPU (taskset -c $cpu):"
# shellcheck disable=SC2086
taskset -c "$cpu" "$build/bench/bench_rle_packets" "$dir/out" $files

echo
echo "bmpf convert against ImageMagick's -compress RLE on the same files (ImageMagick writes RLE8 only):"
printf '%-26s %10s %12s %10s %10s\n' file bmpf imagemagick ratio im-depth
for f in $files; do
  bits=$(od -An -tu2 -j28 -N2 "$f" | tr -d ' ')
  "$bmpf" convert "$f" "$dir/out/bmpf.rle" --depth "$bits" --force
  "$im" "$f" -compress RLE "BMP3:$dir/out/im.bmp"
  ours=$(stat -c %s "$dir/out/bmpf.rle")
  theirs=$(stat -c %s "$dir/out/im.bmp")
  depth=$(od -An -tu2 -j28 -N2 "$dir/out/im.bmp" | tr -d ' ')/$(od -An -tu4 -j30 -N4 "$dir/out/im.bmp" | tr -d ' ')
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.4f", a / b }')
  printf '%-26s %10s %12s %10s %10s\n' "$(basename "$f")" "$ours" "$theirs" "$ratio" "$depth"
done
