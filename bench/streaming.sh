#!/bin/bash
# Peak memory (maximum resident set, /usr/bin/time's %M) and wall time of
# bmpf's conversions a band at a time: a stored 24-bit bitmap to PNG and to
# BMP, and an 8-bit one to RLE8, at 8000 x 6000 and 30000 x 20000 (1.8 GB
# of pixels: past the default pixel limit, so --max-pixels 0), and to a
# 32-bit BMP at 8000 x 6000 (at 30000 x 20000 that file would pass the 2 GiB
# the module's 32-bit file positions reach).
# The inputs are photograph-like rows (a random walk per channel, 97 rows
# repeated in a shuffled order), written into a folder under /tmp.
#   bench/streaming.sh BMPF [-j N]
# Extra arguments go to every conversion (-j N: the PNG encoder's threads).
set -eu
bmpf=$1
shift
dir=$(mktemp -d /tmp/bmpf-streaming-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# make W H BITS FILE: a bottom-up stored bitmap of photograph-like rows.
make() {
  /usr/bin/python3 - "$@" <<'PY'
import random, struct, sys
w, h, bits, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
random.seed(3)
n = w * bits // 8
stride = (n + 3) // 4 * 4
rows = []
for k in range(97):
    v, r = random.randrange(256), bytearray()
    for x in range(n):
        v = (v + random.randrange(-6, 7)) & 255
        r.append(v)
    rows.append(bytes(r) + bytes(stride - n))
palette = b"".join(bytes((i, i, i, 0)) for i in range(256)) if bits == 8 else b""
offset = 54 + len(palette)
with open(path, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", (offset + stride * h) & 0xFFFFFFFF, 0, 0, offset))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, 0, 2835, 2835, 0, 0))
    f.write(palette)
    for y in range(h):
        f.write(rows[(y * 7) % 97])
PY
}

# run NAME ARGS...: one conversion's peak memory and time.
run() {
  local name=$1
  shift
  /usr/bin/time -f "%M %e" -o "$dir/time" "$bmpf" convert "$@" >/dev/null
  read -r kb seconds <"$dir/time"
  printf '%-34s %8d KB %8.2f s\n' "$name" "$kb" "$seconds"
  rm -f "$dir"/out.*
}

printf '%-34s %11s %10s\n' conversion "peak RSS" time
for size in 8000x6000 30000x20000; do
  w=${size%x*} h=${size#*x}
  make "$w" "$h" 24 "$dir/rgb.bmp"
  make "$w" "$h" 8 "$dir/grey.bmp"
  run "$size 24-bit BMP -> PNG" "$dir/rgb.bmp" "$dir/out.png" --max-pixels 0 "$@"
  run "$size 24-bit BMP -> BMP" "$dir/rgb.bmp" "$dir/out.bmp" --max-pixels 0 "$@"
  [ "$w" -gt 8000 ] || run "$size 24-bit BMP -> BMP 32" "$dir/rgb.bmp" "$dir/out.bmp" --depth 32 --max-pixels 0 "$@"
  run "$size 8-bit BMP -> RLE8" "$dir/grey.bmp" "$dir/out.rle" --format rle --max-pixels 0 "$@"
  rm -f "$dir/rgb.bmp" "$dir/grey.bmp"
done
