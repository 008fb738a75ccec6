#!/usr/bin/python3
"""Palette reductions side by side: bmpf's dithers (none, fs, ordered, and its
default for each output) against ImageMagick's defaults (convert-im6.q16
-colors N, which dithers, Riemersma) and Pillow's (Image.quantize(N), and
convert("1") for 1 bit) on the same inputs. For each output: the file's
size in bytes, PSNR against the source (dB, higher is closer), and PSNR
after a Gaussian blur of radius 1.5 of both (what a viewer's eye averages:
a dither scores low on the first and high on the second, banding the
reverse). Inputs are made here: a fractal photograph, ImageMagick's rose
and wizard, a smooth gradient, a flat-coloured logo.
    bench/palette_quality.py BMPF [--quick]

What it showed when the defaults were chosen (512 x 384 photograph,
bytes, PSNR, blurred PSNR):
    bmp 8-bit  bmpf none 197686 33.20 37.81   fs 31.06 40.98
               ImageMagick 266602 29.93 42.94 (RLE8)   Pillow 31.93 34.85
    bmp 4-bit  bmpf none 24.68 25.75   fs 23.41 27.24
               ImageMagick 21.75 27.60   Pillow 24.25 25.01
    rle 8-bit  bmpf none 144706   fs 187052 (+29%)   ordered 185832
    rle 4-bit  bmpf none 42252    fs 86994 (+106%)   ordered 66512
    ico 32 4-bit  none 25.43 30.85   fs 24.50 31.89
    ico 48 8-bit  none 34.28 44.96   fs 33.03 48.21
So fs for bitmaps and pages above 32 px (the blurred PSNR, which banding
lowers, gains 1 to 3 dB, about ImageMagick's, and beats Pillow's
undithered quantize by 3 to 6 dB); none for RLE, where a dither costs
a third to twice the size, and for pages of 32 px and below, seen pixel
by pixel, where none keeps about 1 dB more plain PSNR."""
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageFilter, ImageStat

IM = "convert-im6.q16"


def make_inputs(d, quick):
    side = 256 if quick else 512
    inputs = {}

    def im(name, *args):
        path = os.path.join(d, name + ".png")
        subprocess.run([IM, *args, "-depth", "8", "-type", "truecolor", "PNG24:" + path], check=True,
                       stderr=subprocess.DEVNULL)
        inputs[name] = path

    im("photo", "-seed", "7", "-size", f"{side}x{side * 3 // 4}", "plasma:fractal", "-blur", "0x1", "-attenuate",
       "0.1", "+noise", "Gaussian")
    im("rose", "rose:", "-resize", "280x184!")
    im("wizard", "wizard:")
    im("gradient", "-size", f"{side}x{side // 4}", "gradient:#102040-#f0c080", "-rotate", "90")
    im("logo", "logo:", "-resize", "50%")
    return inputs


def psnr(a, b):
    rms = ImageStat.Stat(ImageChops.difference(a, b)).rms
    mse = sum(r * r for r in rms) / len(rms)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def scores(source, out_path=None, out_image=None):
    with (Image.open(out_path) if out_path else out_image) as o:
        o = o.convert("RGB")
        if o.size != source.size:  # an icon page as Pillow reads its largest
            o = o.resize(source.size)
        blur = ImageFilter.GaussianBlur(1.5)
        return psnr(source, o), psnr(source.filter(blur), o.filter(blur))


def run(*args):
    subprocess.run(list(map(str, args)), check=True, capture_output=True)


# Outputs: name, bmpf convert's arguments, colours, ImageMagick's arguments.
BITMAPS = [
    ("bmp 8-bit", ["--depth", 8], 256, []),
    ("bmp 4-bit", ["--depth", 4], 16, []),
    ("bmp 1-bit", ["--depth", 1], 2, []),
    ("rle 8-bit", ["--format", "rle", "--depth", 8], 256, ["-compress", "RLE"]),
    ("rle 4-bit", ["--format", "rle", "--depth", 4], 16, ["-compress", "RLE"]),
]
PAGES = [16, 32, 48, 64, 128]


def row(table, *cells):
    table.append(cells)
    print("%-9s %-12s %-18s %9s %7s %7s" % cells, flush=True)


def main():
    bmpf = sys.argv[1]
    quick = "--quick" in sys.argv
    table = []
    print("%-9s %-12s %-18s %9s %7s %7s" % ("input", "output", "tool", "bytes", "PSNR", "blurred"))
    with tempfile.TemporaryDirectory(prefix="bmpf-palette-quality-") as d:
        inputs = make_inputs(d, quick)
        out = os.path.join(d, "out")
        for name, path in inputs.items():
            source = Image.open(path).convert("RGB")
            for output, args, colours, im_args in BITMAPS:
                for dither in ("default", "none", "fs", "ordered"):
                    extra = [] if dither == "default" else ["--dither", dither]
                    run(bmpf, "convert", path, out + ".bmp", *args, *extra, "-q")
                    row(table, name, output, "bmpf " + dither, os.path.getsize(out + ".bmp"),
                        *("%.2f" % s for s in scores(source, out + ".bmp")))
                run(IM, path, "-colors", colours, "-type", "Palette", *im_args, "BMP3:" + out + ".bmp")
                row(table, name, output, "ImageMagick", os.path.getsize(out + ".bmp"),
                    *("%.2f" % s for s in scores(source, out + ".bmp")))
                if "rle" in output:
                    continue  # Pillow writes no RLE bitmaps
                pil = source.convert("1") if colours == 2 else source.quantize(colours)
                pil.save(out + ".bmp")
                row(table, name, output, "Pillow", os.path.getsize(out + ".bmp"),
                    *("%.2f" % s for s in scores(source, out + ".bmp")))
            if name not in ("photo", "logo", "rose"):
                continue
            for side in PAGES:
                page = os.path.join(d, f"page{side}.png")
                square = source.resize((side, side), Image.LANCZOS)
                square.save(page)
                for bits, colours in ((8, 256), (4, 16)):
                    output = f"ico {side} {bits}-bit"
                    for dither in ("default", "none", "fs", "ordered"):
                        extra = [] if dither == "default" else ["--dither", dither]
                        run(bmpf, "icon", out + ".ico", page, "--depth", bits, "--png", "none", *extra, "--force")
                        row(table, name, output, "bmpf " + dither, os.path.getsize(out + ".ico"),
                            *("%.2f" % s for s in scores(square, out + ".ico")))
                    run(IM, page, "-colors", colours, "-type", "Palette", "ICO:" + out + ".ico")
                    row(table, name, output, "ImageMagick", os.path.getsize(out + ".ico"),
                        *("%.2f" % s for s in scores(square, out + ".ico")))
                    # Pillow stores icon pages as PNG: its reduction alone, no file.
                    row(table, name, output, "Pillow quantize", "-",
                        *("%.2f" % s for s in scores(square, out_image=square.quantize(colours))))


if __name__ == "__main__":
    main()
