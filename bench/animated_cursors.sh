#!/bin/sh
# Animated cursors of N frames of 4 sizes (32, 48, 64, 128; every page
# 32-bit) against the same pages as N separate .cur files: written (bmpf
# animate from N PNGs against N runs of bmpf icon), read (bmpf extract of
# every page against N runs of extract), and converted to X11 (convert
# --format x11 against N runs of it), for N = 16, 32 and 64, so that the
# time per frame shows whether it grows with the frames. The best
# wall-clock time of several runs, and the peak memory (maximum resident
# set) of the .ani run.
#   bench/animated_cursors.sh BUILD_DIR [RUNS]
set -eu
build=$1
runs=${2:-3}
bmpf=$(cd "$build" && pwd)/bin/bmpf
dir=$(mktemp -d /tmp/bmpf-animated-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import sys
from PIL import Image, ImageDraw
for i in range(64):  # a disc with a soft edge, its colour turning frame by frame
    im = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    for r in range(120, 0, -2):
        d.ellipse((128 - r, 128 - r, 128 + r, 128 + r), fill=(i * 4, 255 - i * 4, r * 2, min(255, (120 - r) * 6)))
    im.save(f"{sys.argv[1]}/f{i:02d}.png")
PY
best() {  # the best wall-clock seconds and the peak KB of $runs runs of "$@"
  b="" m=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$dir/time" "$@" >/dev/null 2>&1
    read -r t k <"$dir/time"
    b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (b == "" || a < b) ? a : b }')
    m=$k
  done
  echo "$b $m"
}
# The same pages as separate .cur files: one run of bmpf per frame.
cat >"$dir/each.sh" <<'SH'
bmpf=$1 dir=$2 n=$3 job=$4
for f in $(ls "$dir"/f*.png | head -n "$n"); do
  s=${f%.png}
  case $job in
    icon) "$bmpf" icon "$s.cur" "$f" --sizes 32,48,64,128 --hotspot 16,16 --hotspot 24,24 --hotspot 32,32 \
            --hotspot 64,64 --force ;;
    extract) "$bmpf" extract "$s.cur" "$dir/curpages$n" --force ;;
    x11) "$bmpf" convert "$s.cur" "$s.xcur" --format x11 --force ;;
  esac
done
SH
printf '%-7s %-8s %10s %10s %9s %8s %10s\n' frames job ani cur-files ratio "ms/frame" "ani-peak"
for n in 16 32 64; do
  frames=$(ls "$dir"/f*.png | head -n "$n")
  # shellcheck disable=SC2086
  set -- $(best "$bmpf" animate "$dir/a$n.ani" $frames --sizes 32,48,64,128 --hotspot 128,128 --force)
  wa=$1 wm=$2
  set -- $(best sh "$dir/each.sh" "$bmpf" "$dir" "$n" icon)
  wc=$1
  set -- $(best "$bmpf" extract "$dir/a$n.ani" "$dir/pages$n" --force)
  ra=$1 rm_=$2
  set -- $(best sh "$dir/each.sh" "$bmpf" "$dir" "$n" extract)
  rc=$1
  set -- $(best "$bmpf" convert "$dir/a$n.ani" "$dir/x$n" --format x11 --force)
  xa=$1 xm=$2
  set -- $(best sh "$dir/each.sh" "$bmpf" "$dir" "$n" x11)
  xc=$1
  for job in "write $wa $wc $wm" "read $ra $rc $rm_" "x11 $xa $xc $xm"; do
    set -- $job
    awk -v n="$n" -v j="$1" -v a="$2" -v c="$3" -v m="$4" \
      'BEGIN { printf "%-7s %-8s %9.3fs %9.3fs %9.2f %8.2f %8d KB\n", n, j, a, c, (c > 0 ? a / c : 0), 1000 * a / n, m }'
  done
done
