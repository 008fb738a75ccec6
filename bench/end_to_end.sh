#!/bin/bash
# bmpf conversions end to end, beside ImageMagick (convert-im6.q16) and
# Pillow (/usr/bin/python3) on the same generated inputs: a 4000 x 3000
# photograph-like picture as 24-bit BMP, PNG, 8-bit BMP and RLE8, and 48
# files of 1000 x 750 for the batch. Every command of a row runs in turn,
# RUNS times; the median wall-clock time of each counts.
#   bench/end_to_end.sh BMPF [RUNS]
# Set BMPF_NO_HUGEPAGES=1 to measure bmpf without huge pages.
set -eu
bmpf=$1
runs=${2:-5}
im=convert-im6.q16
py=/usr/bin/python3
dir=$(mktemp -d /tmp/bmpf-e2e-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# Inputs: plasma with a little noise, blurred, looks like a photograph to a
# compressor (short runs, no repeats); ImageMagick makes every file.
$im -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 "$dir/photo.png"
$im "$dir/photo.png" -type truecolor BMP3:"$dir/photo24.bmp"
$im "$dir/photo.png" -colors 256 -type palette -compress none BMP3:"$dir/photo8.bmp"
$im "$dir/photo8.bmp" -compress RLE BMP3:"$dir/rle8.bmp"
mkdir "$dir/batch" "$dir/out1" "$dir/out8"
for turn in none flop flip; do
  op=; [ "$turn" = none ] || op=-$turn
  $im "$dir/photo.png" $op -crop 1000x750 +repage -type truecolor BMP3:"$dir/batch/$turn-%02d.bmp"
done

# Wall time of one run of a command, in microseconds.
time_us() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mae() { compare-im6.q16 -metric MAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/'; }

# row NAME GOAL REFNAME REFCMD -- BMPFCMD -- IMCMD -- PILCMD
# Runs the four commands in turn and prints their medians and bmpf's time
# over the reference's: REFCMD's for REFNAME copy, ImageMagick's for im
# (REFCMD is then true).
row() {
  local name=$1 goal=$2 refname=$3
  shift 3
  local cmds=() cur=""
  for a in "$@"; do
    if [ "$a" = "--" ]; then cmds+=("$cur"); cur=""; else cur="$cur $(printf '%q' "$a")"; fi
  done
  cmds+=("$cur")
  local t=("" "" "" "") i=0 k
  while [ $i -lt "$runs" ]; do
    for k in 0 1 2 3; do t[$k]="${t[$k]} $(eval time_us "${cmds[$k]}")"; done
    i=$((i + 1))
  done
  local m=()
  for k in 0 1 2 3; do m[$k]=$(echo "${t[$k]}" | median); done
  local ref=${m[0]}
  if [ "$refname" = im ]; then ref=${m[2]}; m[0]=-; fi
  printf '%-22s %-8s %9s %9s %9s %9s %7s %s\n' "$name" "$refname" "${m[0]}" "${m[1]}" "${m[2]}" "${m[3]}" \
    "$(ratio "${m[1]}" "$ref")" "$goal"
}

pil() { $py -c "from PIL import Image; import sys; $1" "${@:2}"; }

printf '%-22s %-8s %9s %9s %9s %9s %7s %s\n' conversion ref ref_us bmpf_us im_us pillow_us ratio goal
# Same-depth conversions against a plain copy of bmpf's output.
"$bmpf" convert "$dir/rle8.bmp" "$dir/b8.bmp" --format bmp
row "RLE8 -> 8-bit BMP" "<=3" copy sh -c "cat '$dir/b8.bmp' > '$dir/copy.bmp'" -- \
  "$bmpf" convert "$dir/rle8.bmp" "$dir/b8.bmp" --format bmp -- \
  $im "$dir/rle8.bmp" -compress none BMP3:"$dir/i8.bmp" -- \
  pil "Image.open(sys.argv[1]).save(sys.argv[2])" "$dir/rle8.bmp" "$dir/p8.bmp"
"$bmpf" convert "$dir/photo24.bmp" "$dir/b24.bmp"
row "24-bit -> 24-bit BMP" "<=2" copy sh -c "cat '$dir/b24.bmp' > '$dir/copy.bmp'" -- \
  "$bmpf" convert "$dir/photo24.bmp" "$dir/b24.bmp" -- \
  $im "$dir/photo24.bmp" -type truecolor BMP3:"$dir/i24.bmp" -- \
  pil "Image.open(sys.argv[1]).save(sys.argv[2])" "$dir/photo24.bmp" "$dir/p24.bmp"
# PNG output and palette reduction against ImageMagick.
row "24-bit BMP -> PNG" "<=0.5" im true -- \
  "$bmpf" convert "$dir/photo24.bmp" "$dir/b.png" -- \
  $im "$dir/photo24.bmp" "$dir/i.png" -- \
  pil "Image.open(sys.argv[1]).save(sys.argv[2])" "$dir/photo24.bmp" "$dir/p.png"
row "PNG -> 24-bit BMP" "<=0.7" im true -- \
  "$bmpf" convert "$dir/photo.png" "$dir/b24p.bmp" -- \
  $im "$dir/photo.png" -type truecolor BMP3:"$dir/i24p.bmp" -- \
  pil "Image.open(sys.argv[1]).save(sys.argv[2])" "$dir/photo.png" "$dir/p24p.bmp"
row "PNG -> 8-bit BMP" "<=0.5" im true -- \
  "$bmpf" convert "$dir/photo.png" "$dir/bq.bmp" --depth 8 -- \
  $im "$dir/photo.png" -colors 256 -type palette -compress none BMP3:"$dir/iq.bmp" -- \
  pil "Image.open(sys.argv[1]).quantize(256).save(sys.argv[2])" "$dir/photo.png" "$dir/pq.bmp"
printf '  PNG bytes:  bmpf %s, ImageMagick %s, Pillow %s\n' "$(stat -c %s "$dir/b.png")" \
  "$(stat -c %s "$dir/i.png")" "$(stat -c %s "$dir/p.png")"
printf '  mean absolute error of the 256 colours (0..1): bmpf %s, ImageMagick %s, Pillow %s\n' \
  "$(mae "$dir/photo.png" "$dir/bq.bmp")" "$(mae "$dir/photo.png" "$dir/iq.bmp")" "$(mae "$dir/photo.png" "$dir/pq.bmp")"

# The batch: 48 files to PNG on 1 and on 8 threads; the ideal is 1/8 of one.
one="" eight="" i=0
while [ $i -lt "$runs" ]; do
  one="$one $(time_us "$bmpf" convert "$dir"/batch/*.bmp -o "$dir/out1" -j 1)"
  eight="$eight $(time_us "$bmpf" convert "$dir"/batch/*.bmp -o "$dir/out8" -j 8)"
  i=$((i + 1))
done
one=$(echo "$one" | median)
eight=$(echo "$eight" | median)
printf '%-22s %-8s %9s %9s %9s %9s %7s %s\n' "batch 48 x 1000x750" "ideal" "$((one / 8))" "$eight" - - \
  "$(ratio "$eight" "$((one / 8))")" "near 1 (-j 1: $one us)"
peak=$( { /usr/bin/time -f %M "$bmpf" convert "$dir"/batch/*.bmp -o "$dir/out8" -j 8 >/dev/null; } 2>&1 | tail -1)
printf '  batch peak resident: %s KiB on 8 threads\n' "$peak"
for f in rle8.bmp:b8.bmp:"--format bmp" photo24.bmp:b24.bmp: photo.png:b24p.bmp: photo.png:bq.bmp:"--depth 8"; do
  in=${f%%:*}; rest=${f#*:}; out=${rest%%:*}; opts=${rest#*:}
  # shellcheck disable=SC2086
  kib=$( { /usr/bin/time -f %M "$bmpf" convert "$dir/$in" "$dir/$out" $opts >/dev/null; } 2>&1 | tail -1)
  printf '  peak resident %s -> %s: %s KiB (input %s KiB)\n' "$in" "$out" "$kib" "$(($(stat -c %s "$dir/$in") / 1024))"
done
