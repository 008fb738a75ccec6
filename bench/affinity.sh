#!/bin/bash
# Workers from the CPUs given: a batch of 48 photograph-like 1000 x 750
# 24-bit bitmaps to PNG under taskset -c CORES (default 0,1), with bmpf's
# default worker count, with -j equal to the CPUs given, and with -j as
# many as the machine has (what a default that ignored the mask would
# start). Runs taken in turn, RUNS of each (default 5), the median counting;
# the peak resident memory (/usr/bin/time's %M) and the threads each started
# (clone calls under strace, in a run of its own) beside them. Goal: the
# default within a few percent of -j CPUS-GIVEN in time and memory, and
# starting no more threads.
#   bench/affinity.sh BMPF
set -eu
. "$(dirname "$0")/measure.sh"
shopt -s inherit_errexit
bmpf=$(realpath "$1")
runs=${RUNS:-5}
cores=${CORES:-0,1}
given=$(taskset -c "$cores" nproc)
all=$(nproc --all)
im=convert-im6.q16
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-affinity-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

mkdir in
$im -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 photo.png
for turn in none flop flip; do
  op=; [ "$turn" = none ] || op=-$turn
  $im photo.png $op -crop 1000x750 +repage -type truecolor BMP3:"in/$turn-%02d.bmp"
done


names=(default "-j $given" "-j $all")
options=("" "-j$given" "-j$all")
times=("" "" "")
for _ in $(seq 1 "$runs"); do
  for k in 0 1 2; do
    rm -rf out
    # shellcheck disable=SC2086
    times[$k]="${times[$k]} $(micros taskset -c "$cores" "$bmpf" -q convert in/*.bmp -o out ${options[$k]})"
  done
done

printf 'taskset -c %s (%s CPUs given of %s), median of %s\n' "$cores" "$given" "$all" "$runs"
printf '%-10s %10s %10s %12s %10s %8s\n' jobs time_us /given peak_KiB /given threads
base_time="" base_kib=""
for k in 0 1 2; do
  t=$(echo "${times[$k]}" | median)
  rm -rf out
  # shellcheck disable=SC2086
  kib=$( { /usr/bin/time -f %M taskset -c "$cores" "$bmpf" -q convert in/*.bmp -o out ${options[$k]} >/dev/null; } 2>&1 |
    tail -1)
  rm -rf out
  # shellcheck disable=SC2086
  strace -f -qq -e trace=clone,clone3 -o clones taskset -c "$cores" "$bmpf" -q convert in/*.bmp -o out ${options[$k]} \
    >/dev/null
  threads=$(grep -c 'clone' clones || true)
  if [ "$k" -eq 1 ]; then base_time=$t base_kib=$kib; fi
  rows[$k]="$t $kib $threads"
done
for k in 0 1 2; do
  read -r t kib threads <<<"${rows[$k]}"
  printf '%-10s %10s %10.2f %12s %10.2f %8s\n' "${names[$k]}" "$t" "$(awk -v a="$t" -v b="$base_time" 'BEGIN { print a / b }')" \
    "$kib" "$(awk -v a="$kib" -v b="$base_kib" 'BEGIN { print a / b }')" "$threads"
done
