#!/bin/bash
# One batch over one list under GNU parallel: ICONS small icons (three
# pages, 16 to 48) and BITMAPS WIDTH x HEIGHT 24-bit bitmaps in nested
# folders, each list converted to PNG as 1, 2 and 4 shards of
#   bmpf convert --files-from LIST --shard {}/N -o OUT --keep-paths -j 1
# RUNS times each (default 3; best and median wall time, the peak resident
# memory of the largest worker). Then what reading a list and choosing the
# shard cost alone, and the memory of a 10,000- against a 1,000,000-line
# list. The scratch folder is made in $TMPDIR (else /tmp) and removed.
#   bench/batches.sh BMPF [ICONS] [BITMAPS] [WIDTH] [HEIGHT]
set -eu
shopt -s inherit_errexit
bmpf=$(realpath "$1")
icons=${2:-10000} bitmaps=${3:-1000} width=${4:-4000} height=${5:-3000}
runs=${RUNS:-3}
py=/usr/bin/python3  # Debian's, with Pillow
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-batches-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
distinct=$((bitmaps < 4 ? bitmaps : 4))

# The distinct sources: 8 logos with partial alpha, made into icons by
# bmpf, and $distinct noisy gradients as PNG, made into bitmaps by bmpf.
$py - "$width" "$height" "$distinct" <<'PY'
import sys
from PIL import Image, ImageDraw
w, h, n = map(int, sys.argv[1:])
for k in range(8):
    im = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    for r in range(23, 0, -2):
        d.ellipse((24 - r, 24 - r, 24 + r, 24 + r), fill=(r * 10, 255 - r * 10, 30 * k, min(255, (24 - r) * 12)))
    im.save("logo-%d.png" % k)
for k in range(n):
    ch = [Image.linear_gradient("L").resize((w, h)), Image.radial_gradient("L").resize((w, h)),
          Image.effect_noise((w, h), 16 + 8 * k)]
    Image.merge("RGB", ch[k % 3:] + ch[:k % 3]).save("photo-%d.png" % k, compress_level=1)
PY
for k in $(seq 0 7); do "$bmpf" -q icon "icon-$k.ico" "logo-$k.png" --sizes 16,32,48 >/dev/null; done
for k in $(seq 0 $((distinct - 1))); do "$bmpf" -q convert "photo-$k.png" "photo-$k.bmp" >/dev/null; done
"$bmpf" -q convert photo-0.bmp -o sample icon-0.ico >/dev/null

# Copies if the disk holds inputs and outputs with a quarter to spare, else
# hard links of the distinct bitmaps (the same work, each under its own
# name, read from the page cache), else fewer bitmaps.
size() { stat -c %s "$1"; }
avail=$(df -B1 --output=avail . | tail -1)
bmp=$(size photo-0.bmp) png=$(size sample/photo-0.png)
mode=copy
if [ $(((icons * 20000 + bitmaps * (bmp + png)) * 5 / 4)) -gt "$avail" ]; then
  mode=link
  fit=$(((avail * 4 / 5 - icons * 20000 - distinct * bmp) / png))
  if [ "$fit" -lt "$bitmaps" ]; then
    echo "note: $(df -h --output=avail . | tail -1 | tr -d ' ') free holds only $fit of the $bitmaps bitmaps' outputs: $fit bitmaps"
    bitmaps=$fit
  fi
fi
what=copies; [ $mode = copy ] || what="hard links"
echo "inputs: $icons icons (copies of 8), $bitmaps bitmaps of ${width}x$height ($what of $distinct, $((bmp / 1048576)) MiB each)"

# tree KIND COUNT EXT MODE SOURCE...: KIND/dA/eB/kNNNNN.EXT in turn from the
# sources, and the list KIND.list of them.
tree() {
  $py - "$@" <<'PY'
import os, shutil, sys
kind, count, ext, mode, *src = sys.argv[1:]
with open(kind + ".list", "w") as f:
    for i in range(int(count)):
        rel = "%s/d%d/e%d/%s%05d.%s" % (kind, i % 10, i // 10 % 10, kind[0], i, ext)
        os.makedirs(os.path.dirname(rel), exist_ok=True)
        (os.link if mode == "link" else shutil.copyfile)(src[i % len(src)], rel)
        f.write(rel + "\n")
PY
}
tree icons "$icons" ico copy icon-?.ico
tree bitmaps "$bitmaps" bmp "$mode" photo-*.bmp

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
sec() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1e9 }'; }

# shards LIST N: one run of N shards; prints the wall time (ns), then the
# largest worker's peak resident KiB.
shards() {
  rm -rf out rss-*
  local start end
  start=$(now)
  parallel --will-cite -j "$2" /usr/bin/time -f %M -o rss-{} \
    "$bmpf" -q convert --files-from "$1" --shard "{}/$2" -o out --keep-paths -j 1 ::: $(seq 0 $(($2 - 1))) >/dev/null
  end=$(now)
  [ "$(find out -name '*.png' | wc -l)" = "$(wc -l < "$1")" ] || { echo "missing outputs: $1 / $2" >&2; exit 1; }
  echo $((end - start)) "$(cat rss-* | sort -n | tail -1)"
}

# List reading and shard selection alone: 1,000,000 paths of missing files
# with --shard 0/1000000 read every line and take the first only (it fails),
# so the time over the lines bounds the cost of one line from above.
# The resident memory of a 10,000-line list at --shard 0/1 and of the
# 1,000,000-line one at --shard 0/100 (each takes 10,000 missing files)
# shows whether it grows with the list beyond the share.
$py -c 'import sys
with open("long.list", "w") as f:
    f.writelines("missing/d%d/e%d/m%07d.bmp\n" % (i % 10, i // 10 % 10, i) for i in range(1000000))'
head -10000 long.list > short.list
one() {  # LIST SHARD: wall ns, peak KiB of one process
  rm -rf out
  local start end
  start=$(now)
  /usr/bin/time -f %M -o rss "$bmpf" -q convert --files-from "$1" --shard "$2" -o out --keep-paths \
    --report /dev/null -j 1 || true
  end=$(now)
  echo $((end - start)) "$(tail -1 rss)"
}
line=""
for _ in $(seq "$runs"); do line="$line $(one long.list 0/1000000 | cut -d' ' -f1)"; done
line=$(echo "$line" | tr ' ' '\n' | grep . | sort -n | head -1)
read -r _ short_kib < <(one short.list 0/1)
read -r _ long_kib < <(one long.list 0/100)
read -r _ alone_kib < <(one long.list 0/1000000)
per_line=$((line / 1000000))  # ns

parallel --will-cite true ::: 0 >/dev/null  # parallel's first start
start=$(now); parallel --will-cite -j 4 true ::: 0 1 2 3; par=$(($(now) - start))

echo "load before: $(uptime | sed 's/.*load/load/')"
printf '%-8s %2s %9s %9s %8s %9s %9s %10s %11s\n' list N best_s median_s speedup vs_ideal net_ideal peak_KiB list_share
for list in icons bitmaps; do
  declare -A t=() kib=()
  for _ in $(seq "$runs"); do
    for n in 1 2 4; do
      r=$(shards $list.list $n)
      read -r ns k <<< "$r"
      t[$n]="${t[$n]:-} $ns"
      kib[$n]=$(( ${kib[$n]:-0} > k ? ${kib[$n]:-0} : k ))
    done
  done
  lines=$(wc -l < $list.list)
  for n in 1 2 4; do
    best=$(echo "${t[$n]}" | tr ' ' '\n' | grep . | sort -n | head -1)
    [ "$n" = 1 ] && best1=$best
    med=$(echo "${t[$n]}" | tr ' ' '\n' | grep . | median)
    # Each worker reads the whole list: its share of a worker's time.
    # net_ideal: vs_ideal with GNU parallel's own start taken out.
    awk -v l="$list" -v n="$n" -v b="$best" -v m="$med" -v b1="$best1" -v k="${kib[$n]}" -v p="$par" \
      -v c="$((per_line * lines))" 'BEGIN { printf "%-8s %2d %9.3f %9.3f %8.2f %9.2f %9.2f %10d %10.3f%%\n",
        l, n, b / 1e9, m / 1e9, b1 / b, b / (b1 / n), (b - p) / ((b1 - p) / n), k, 100 * c / b }'
  done
  unset t kib
done
echo "load after: $(uptime | sed 's/.*load/load/')"
echo "goals: vs_ideal (N shards' time over 1/N of one shard's) <= 1.15; list_share < 1%"
echo "GNU parallel alone (4 x true): $(sec $par) s, inside every time above"
echo "list reading + shard selection: $per_line ns a line (1,000,000 lines in $(sec "$line") s, start included)"
echo "peak resident: 10,000-line list taking 10,000: $short_kib KiB; 1,000,000-line list taking 10,000:" \
  "$long_kib KiB; 1,000,000-line list taking 1: $alone_kib KiB"
