#!/bin/sh
# Time against the number of pages: cursors of N pages that all share one
# 1 x 1 image (made by tests/tool/hostile_files.py), each
#   bmpf convert F -o DIR --page all -j 1        (to PNG, and --format bmp)
#   bmpf icon o.ico F                            (a new icon of N pages)
# best wall time of RUNS runs (default 3) for each N, and the ratio of each
# time to that of the N before it: work that grows linearly in pages keeps
# it near the ratio of the page counts (4 for 4,096 to 16,384).
#   bench/pages.sh BMPF [N...]    (default 1024 4096 16384)
set -eu
bmpf=$(realpath "$1")
shift
counts=${*:-1024 4096 16384}
runs=${RUNS:-3}
py=/usr/bin/python3
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-pages-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

for n in $counts; do
  $py - "$here/../tests/tool" "$n" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import hostile_files
n = int(sys.argv[2])
with open(f"pages-{n}.cur", "wb") as f:
    f.write(hostile_files.many_pages_cursor(n))
PY
done

# Best wall time of $runs runs of a command, in milliseconds; the folder
# `out` and the icon o.ico are removed before each run.
best_ms() {
  best=""
  i=0
  while [ $i -lt "$runs" ]; do
    rm -rf out o.ico
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    t=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

printf '%-22s %7s %9s %7s\n' command pages best_ms ratio
for what in "page-all-png" "page-all-bmp" "icon"; do
  previous=""
  for n in $counts; do
    f=pages-$n.cur
    case $what in
      page-all-png) t=$(best_ms "$bmpf" -q convert "$f" -o out --page all -j 1) ;;
      page-all-bmp) t=$(best_ms "$bmpf" -q convert "$f" -o out --page all -j 1 --format bmp) ;;
      icon) t=$(best_ms "$bmpf" -q icon o.ico "$f") ;;
    esac
    ratio=$(awk -v a="$t" -v b="$previous" 'BEGIN { if (b == "" || b == 0) print "-"; else printf "%.2f", a / b }')
    printf '%-22s %7s %9s %7s\n' "$what" "$n" "$t" "$ratio"
    previous=$t
  done
done
