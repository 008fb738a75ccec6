#!/bin/sh
# Whole-process load of large files against the floor (read the whole file
# into one buffer, copy it once), side by side: best of N wall-clock runs.
#   bench/whole_process.sh BUILD_DIR [RUNS]
set -eu
build=$1
runs=${2:-5}
bin=$build/bench
dir=$(mktemp -d /tmp/bmpf-whole-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$bin/bench_make_files" "$dir"

# Best wall time of a command over the runs, in milliseconds.
best_ms() {
  best=""
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    i=$((i + 1))
  done
  echo "$best"
}

printf '%-18s %10s %10s %10s %8s\n' file MB floor_ms load_ms ratio
for f in stored24 stored8 rle8-photo rle4-screen; do
  path=$dir/$f.bmp
  cat "$path" >/dev/null  # in the page cache for both
  floor=$(best_ms "$bin/bench_floor_copy" "$path")
  load=$(best_ms "$bin/bench_load_once" "$path")
  mb=$(( $(stat -c %s "$path") / 1000000 ))
  ratio=$(awk -v a="$load" -v b="$floor" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-18s %10s %10s %10s %8s\n' "$f" "$mb" "$floor" "$load" "$ratio"
done
