#!/bin/bash
# 24-bit BMP to PNG: bmpf (on every core it is given, and with -j 1) beside
# ImageMagick (convert-im6.q16), Pillow (/usr/bin/python3) and libvips
# (vips copy IN OUT.png[filter=paeth]), all pinned to the same cores
# (taskset -c 0-3 unless CORES says), runs taken in turn, RUNS of each; the
# median wall-clock time counts. Three 4000 x 3000 inputs: a photograph-like
# picture (plasma with noise, as bench/end_to_end.sh makes), a smooth
# plasma, and a screen shot (windows, text, flat colours, a picture and a
# gradient, so more than 256 colours).
#   bench/png_output.sh BMPF [RUNS]
# Needs what the tests do not: libvips's command line, from Debian's
# libvips-tools (apt-get install libvips-tools), besides ImageMagick and
# Pillow, which scripts/install-deps.sh installs.
# Prints per input and tool the time and size, the goals as ratios (bmpf
# at most 0.25x ImageMagick's time and 0.5x the faster of Pillow and
# libvips, size at most 1.03x ImageMagick's, bmpf -j 1 no slower than the
# fastest peer), and bmpf's size against one zlib stream of the same
# filtered rows (Python's zlib, Z_RLE and Z_FILTERED at level 6: the better).
set -eu
bmpf=$(readlink -f "$1")
runs=${2:-5}
cores=${CORES:-0-3}
im=convert-im6.q16
py=/usr/bin/python3
for tool in $im vips taskset; do
  command -v $tool >/dev/null || { echo "png_output.sh: $tool not found (see the header)" >&2; exit 1; }
done
dir=$(mktemp -d /tmp/bmpf-png-XXXXXX)
trap 'rm -rf "$dir"' EXIT

$im -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -attenuate 0.1 +noise Gaussian -depth 8 \
  -type truecolor BMP3:"$dir/photo.bmp"
$im -seed 11 -size 4000x3000 plasma:fractal -depth 8 -type truecolor BMP3:"$dir/plasma.bmp"
$py - "$dir/photo.bmp" "$dir/screen.bmp" <<'EOF'
import random, sys
from PIL import Image, ImageDraw, ImageFont, ImageFilter
W, H = 4000, 3000
rnd = random.Random(5)
img = Image.new("RGB", (W, H), (236, 239, 244))
d = ImageDraw.Draw(img)
font = ImageFont.load_default()
words = "the quick brown fox jumps over lazy dog file edit view help open save close window menu".split()
def text_block(x0, y0, x1, y1, colour):
    for y in range(y0, y1 - 12, 14):
        x = x0
        while True:
            w = rnd.choice(words)
            tw = d.textlength(w, font=font)
            if x + tw > x1:
                break
            d.text((x, y), w, fill=colour, font=font)
            x += tw + 6
for i in range(14):  # windows: shadow, frame, title bar, buttons, text
    x0, y0 = rnd.randrange(0, W - 900), rnd.randrange(0, H - 700)
    x1, y1 = min(x0 + rnd.randrange(600, 1600), W - 1), min(y0 + rnd.randrange(400, 1200), H - 1)
    d.rectangle((x0 + 6, y0 + 6, x1 + 6, y1 + 6), fill=(200, 203, 208))
    d.rectangle((x0, y0, x1, y1), fill=(255, 255, 255), outline=(160, 160, 170))
    d.rectangle((x0, y0, x1, y0 + 28), fill=rnd.choice([(52, 101, 164), (60, 60, 66), (230, 230, 235)]))
    d.text((x0 + 10, y0 + 8), "Window %d - document.txt" % i, fill=(250, 250, 250), font=font)
    for b in range(5):
        d.rectangle((x0 + 10 + b * 90, y0 + 38, x0 + 90 + b * 90, y0 + 62), fill=(225, 228, 232),
                    outline=(180, 180, 190))
        d.text((x0 + 20 + b * 90, y0 + 44), words[b], fill=(20, 20, 20), font=font)
    text_block(x0 + 12, y0 + 74, x1 - 12, y1 - 8, rnd.choice([(0, 0, 0), (40, 40, 90), (90, 30, 30)]))
img.paste(Image.open(sys.argv[1]).resize((900, 675)), (2900, 120))  # a picture on screen
for x in range(W):  # a gradient bar
    c = 255 * x // W
    d.line((x, H - 40, x, H), fill=(c, 80, 255 - c))
big = Image.new("RGB", (2400, 600), (255, 255, 255))  # smoothed text, drawn large and scaled
bd = ImageDraw.Draw(big)
for k in range(12):
    bd.text((10, 10 + 48 * k), " ".join(rnd.choice(words) for _ in range(40)), fill=(10, 10, 10), font=font)
img.paste(big.resize((4800, 1200)).filter(ImageFilter.GaussianBlur(1)).crop((0, 0, 2400, 1200)), (200, 1700))
img.save(sys.argv[2])
EOF

# Wall time of one run of a command on the cores, in milliseconds.
time_ms() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cores" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "NOT met") }'; }

tools=(bmpf bmpf-j1 imagemagick pillow libvips)
run_tool() {  # TOOL IN OUT
  case $1 in
    bmpf) time_ms "$bmpf" convert "$2" "$3" ;;
    bmpf-j1) time_ms "$bmpf" convert "$2" "$3" -j 1 ;;
    imagemagick) time_ms $im "$2" "$3" ;;
    pillow) time_ms $py -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' "$2" "$3" ;;
    libvips) time_ms vips copy "$2" "$3[filter=paeth]" ;;
  esac
}

echo "24-bit BMP -> PNG, 4000 x 3000, pinned to cores $cores, median of $runs runs (ms, bytes)"
printf '%-8s' input
for t in "${tools[@]}"; do printf ' %12s %10s' "$t" bytes; done
echo
summary=""
for input in photo plasma screen; do
  declare -A times=()
  for t in "${tools[@]}"; do times[$t]=""; done
  for ((i = 0; i < runs; ++i)); do
    for t in "${tools[@]}"; do times[$t]="${times[$t]} $(run_tool "$t" "$dir/$input.bmp" "$dir/$input-$t.png")"; done
  done
  declare -A ms=() bytes=()
  printf '%-8s' "$input"
  for t in "${tools[@]}"; do
    ms[$t]=$(echo "${times[$t]}" | median)
    bytes[$t]=$(stat -c %s "$dir/$input-$t.png")
    printf ' %12s %10s' "${ms[$t]}" "${bytes[$t]}"
  done
  echo
  peer=$((ms[pillow] < ms[libvips] ? ms[pillow] : ms[libvips]))
  fastest=$((peer < ms[imagemagick] ? peer : ms[imagemagick]))
  r1=$(ratio "${ms[bmpf]}" "${ms[imagemagick]}") r2=$(ratio "${ms[bmpf]}" "$peer")
  r3=$(ratio "${bytes[bmpf]}" "${bytes[imagemagick]}") r4=$(ratio "${ms[bmpf-j1]}" "$fastest")
  # bmpf's pixels are the bitmap's, and its stream against one stream.
  one=$($py - "$dir/$input.bmp" "$dir/$input-bmpf.png" <<'EOF'
import struct, sys, zlib
from PIL import Image
with Image.open(sys.argv[1]) as a, Image.open(sys.argv[2]) as b:
    assert a.convert("RGB").tobytes() == b.convert("RGB").tobytes(), "bmpf's PNG has other pixels"
data = open(sys.argv[2], "rb").read()
at, idat = 8, []
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat.append(data[at + 8:at + 8 + n])
    at += 12 + n
rows = zlib.decompress(b"".join(idat))
def one_stream(strategy):
    z = zlib.compressobj(6, zlib.DEFLATED, 15, 8, strategy)
    return len(z.compress(rows) + z.flush())
best = min(one_stream(zlib.Z_RLE), one_stream(zlib.Z_FILTERED))
print(sum(map(len, idat)), best)
EOF
)
  strips=${one% *} single=${one#* }
  summary="$summary$(printf '%-8s time/ImageMagick %s (<=0.25 %s)  time/min(Pillow,libvips) %s (<=0.5 %s)  size/ImageMagick %s (<=1.03 %s)  -j 1/fastest peer %s (<=1 %s)  strips/one stream %s (%s vs %s bytes)' \
    "$input" "$r1" "$(verdict "$r1" 0.25)" "$r2" "$(verdict "$r2" 0.5)" "$r3" "$(verdict "$r3" 1.03)" \
    "$r4" "$(verdict "$r4" 1)" "$(ratio "$strips" "$single")" "$strips" "$single")"$'\n'
done
echo
printf '%s' "$summary"
