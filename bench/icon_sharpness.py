"""How close small icon pages made from one 1024 px raster come to the
vector drawn at each size: bmpf icon (with its default sharpening, and with
--sharpen 0 and other amounts), ImageMagick's icon:auto-resize and Pillow's
ICO save, each page's SSIM against librsvg's drawing of the logo at that
size (through bmpf convert --size). SSIM here: a 7 x 7 Gaussian window of
sigma 1.5 (edges clamped), on luminance, the page composited over white and
over black and the two averaged, so that alpha counts. 1 is identical.
    /usr/bin/python3 bench/icon_sharpness.py BUILD_DIR"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

SIZES = (16, 24, 32)
AMOUNTS = (0, 0.25, 0.4, 0.5, 0.75, 1.0)

# A logo of the usual kind: a rounded square with a gradient, a thick
# letter-like shape, a thin ring and small dots, on transparency.
LOGO = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#3a7bd5"/><stop offset="1" stop-color="#00d2a0"/></linearGradient></defs>
  <rect x="4" y="4" width="56" height="56" rx="12" fill="url(#g)"/>
  <path d="M18 48 L18 16 L34 16 Q46 16 46 26 Q46 33 38 34 L48 48 L40 48 L31 35 L25 35 L25 48 Z
           M25 22 L25 29 L33 29 Q39 29 39 25.5 Q39 22 33 22 Z" fill="#fff"/>
  <circle cx="48" cy="48" r="7" fill="none" stroke="#1b1b3a" stroke-width="1.5"/>
  <circle cx="12" cy="52" r="2" fill="#ffdd00"/><circle cx="52" cy="12" r="2" fill="#ff3355"/>
</svg>"""

# A second one of thin lines: a grid of strokes and a diagonal on a pale disc.
LINES = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
  <circle cx="50" cy="50" r="46" fill="#f4efe6" stroke="#333" stroke-width="4"/>
  <g stroke="#c0392b" stroke-width="3"><path d="M30 20 V80 M50 20 V80 M70 20 V80"/></g>
  <path d="M20 75 L80 25" stroke="#2c3e50" stroke-width="6" stroke-linecap="round"/>
</svg>"""
LOGOS = {"logo": LOGO, "lines": LINES}


def luminance(im, background):
    """The page over a plain background, as rows of luminance values."""
    flat = Image.alpha_composite(Image.new("RGBA", im.size, background), im.convert("RGBA")).convert("L")
    w, h = flat.size
    data = list(flat.getdata())
    return [data[y * w:(y + 1) * w] for y in range(h)]


def blur(rows, weights):
    h, w, r = len(rows), len(rows[0]), len(weights) // 2
    across = [[sum(weights[k + r] * row[min(max(x + k, 0), w - 1)] for k in range(-r, r + 1)) for x in range(w)]
              for row in rows]
    return [[sum(weights[k + r] * across[min(max(y + k, 0), h - 1)][x] for k in range(-r, r + 1)) for x in range(w)]
            for y in range(h)]


def ssim_plane(a, b):
    weights = [math.exp(-k * k / (2 * 1.5 ** 2)) for k in range(-3, 4)]
    weights = [v / sum(weights) for v in weights]
    product = lambda p, q: [[x * y for x, y in zip(rp, rq)] for rp, rq in zip(p, q)]
    ma, mb = blur(a, weights), blur(b, weights)
    saa, sbb, sab = blur(product(a, a), weights), blur(product(b, b), weights), blur(product(a, b), weights)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    total, n = 0.0, 0
    for y in range(len(a)):
        for x in range(len(a[0])):
            mx, my = ma[y][x], mb[y][x]
            vx, vy, cxy = saa[y][x] - mx * mx, sbb[y][x] - my * my, sab[y][x] - mx * my
            total += ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
            n += 1
    return total / n


def ssim(page, reference):
    return sum(ssim_plane(luminance(page, bg), luminance(reference, bg))
               for bg in ((255, 255, 255, 255), (0, 0, 0, 255))) / 2


def ico_pages(path):
    with Image.open(path) as ico:
        return {s[0]: ico.ico.getimage(s).convert("RGBA") for s in ico.ico.sizes() if s[0] in SIZES}


def main():
    build = sys.argv[1]
    for name, text in LOGOS.items():
        print(f"{name}:")
        compare(os.path.join(build, "bin", "bmpf"), text)


def compare(bmpf, text):
    im_convert = shutil.which("convert-im6.q16") or "convert"
    with tempfile.TemporaryDirectory() as d:
        logo = os.path.join(d, "logo.svg")
        with open(logo, "w") as f:
            f.write(text)
        run = lambda *args: subprocess.run(args, check=True, capture_output=True)
        raster = os.path.join(d, "logo-1024.png")
        run(bmpf, "convert", logo, raster, "--size", "1024")
        reference = {}
        for s in SIZES:
            run(bmpf, "convert", logo, os.path.join(d, f"ref-{s}.png"), "--size", str(s))
            reference[s] = Image.open(os.path.join(d, f"ref-{s}.png")).convert("RGBA")
        sizes = ",".join(map(str, SIZES))
        made = {}
        run(bmpf, "icon", os.path.join(d, "bmpf.ico"), raster, "--sizes", sizes, "--depth", "32")
        made["bmpf (default)"] = ico_pages(os.path.join(d, "bmpf.ico"))
        for amount in AMOUNTS:
            out = os.path.join(d, f"bmpf-{amount}.ico")
            run(bmpf, "icon", out, raster, "--sizes", sizes, "--depth", "32", "--sharpen", str(amount))
            made[f"bmpf --sharpen {amount}"] = ico_pages(out)
        run(im_convert, raster, "-define", f"icon:auto-resize={sizes}", os.path.join(d, "im.ico"))
        made["ImageMagick icon:auto-resize"] = ico_pages(os.path.join(d, "im.ico"))
        Image.open(raster).save(os.path.join(d, "pillow.ico"), sizes=[(s, s) for s in SIZES])
        made["Pillow ICO save"] = ico_pages(os.path.join(d, "pillow.ico"))
        run(bmpf, "icon", os.path.join(d, "vector.ico"), logo, "--sizes", sizes, "--depth", "32")
        made["bmpf from the SVG"] = ico_pages(os.path.join(d, "vector.ico"))
        print(f"{'SSIM against the vector at each size':34}" + "".join(f"{s:>8}" for s in SIZES) + "    mean")
        for name, pages in made.items():
            scores = [ssim(pages[s], reference[s]) for s in SIZES]
            print(f"{name:34}" + "".join(f"{v:8.4f}" for v in scores) + f"{sum(scores) / len(scores):8.4f}")


if __name__ == "__main__":
    main()
