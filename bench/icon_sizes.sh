#!/bin/sh
# A favicon of seven sizes from one 1024 x 1024 logo with partial alpha:
# bmpf icon --sizes against ImageMagick's icon:auto-resize, side by side,
# the best of several runs of each (wall-clock seconds).
#   bench/icon_sizes.sh BUILD_DIR [RUNS]
set -eu
build=$1
runs=${2:-5}
bmpf=$build/bin/bmpf
sizes=16,24,32,48,64,128,256
dir=$(mktemp -d /tmp/bmpf-icon-sizes-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir/logo-1024.png" <<'PY'
import sys
from PIL import Image, ImageDraw
im = Image.new("RGBA", (1024, 1024), (0, 0, 0, 0))
d = ImageDraw.Draw(im)
for r in range(480, 0, -4):  # rings of colour fading out towards the edge
    d.ellipse((512 - r, 512 - r, 512 + r, 512 + r), fill=(r // 2, 255 - r // 2, 160, min(255, (480 - r) * 2)))
im.save(sys.argv[1])
PY
best() {  # the best wall-clock time of $runs runs of "$@"
  b=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %e -o "$dir/time" "$@" >/dev/null 2>&1
    t=$(cat "$dir/time")
    b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$b"
}
ours=$(best "$bmpf" icon "$dir/ours.ico" "$dir/logo-1024.png" --sizes $sizes --force)
im=$(best convert-im6.q16 "$dir/logo-1024.png" -define icon:auto-resize=$sizes "$dir/im.ico")
printf '%-12s %10s %10s\n' job bmpf imagemagick
printf '%-12s %10s %10s\n' "favicon" "${ours}s" "${im}s"
awk -v a="$ours" -v b="$im" 'BEGIN { printf "bmpf / ImageMagick: %.2f\n", a / b }'
printf 'bytes: bmpf %s, ImageMagick %s\n' "$(stat -c %s "$dir/ours.ico")" "$(stat -c %s "$dir/im.ico")"
