#!/bin/sh
# Whole-process load of large files against the floor (a program that reads
# the whole file into one buffer and copies it once), side by side: the two
# run in turn, and the best wall-clock time of each over the runs counts.
#   bench/whole_process.sh BUILD_DIR [RUNS]
# The stand-in asks for huge pages for large bitmaps, which the floor does
# not; BMPF_NO_HUGEPAGES=1 in the environment turns that off.
set -eu
build=$1
runs=${2:-9}
bin=$build/bench
dir=$(mktemp -d /tmp/bmpf-whole-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$bin/bench_make_files" "$dir"

# Wall time of one run of a command, in microseconds.
time_us() {
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

if [ "${BMPF_NO_HUGEPAGES:-}" = 1 ]; then echo "huge pages: off"; else echo "huge pages: asked for"; fi
printf '%-14s %6s %10s %10s %7s\n' file MB floor_us load_us ratio
for f in stored24 stored8 rle8-photo rle8-photo-runs rle8-screen rle4-screen; do
  path=$dir/$f.bmp
  cat "$path" >/dev/null  # in the page cache for both
  floor="" load="" i=0
  while [ $i -lt "$runs" ]; do
    t=$(time_us "$bin/bench_floor_copy" "$path")
    if [ -z "$floor" ] || [ "$t" -lt "$floor" ]; then floor=$t; fi
    t=$(time_us "$bin/bench_load_once" "$path")
    if [ -z "$load" ] || [ "$t" -lt "$load" ]; then load=$t; fi
    i=$((i + 1))
  done
  mb=$(( $(stat -c %s "$path") / 1000000 ))
  ratio=$(awk -v a="$load" -v b="$floor" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-14s %6s %10s %10s %7s\n' "$f" "$mb" "$floor" "$load" "$ratio"
done
