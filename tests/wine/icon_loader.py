"""The Windows icon loader reads the icons and cursors bmpf writes: files
built by the Linux build's bmpf (pages resampled from one image, 32-bit,
PNG-stored, 4-bit and 1-bit pages, hot spots, an edited file) are loaded by
icon_load_check under wine at every page's size; the size, the hot spot and
every pixel with its alpha must be what bmpf extract gives. Drawn over white
and over black, a transparent pixel must show the background and an opaque
one its colour: Windows draws (screen AND mask) XOR colour, so a colour
other than black under the mask would show.

  icon_loader.py --bmpf LINUX_BMPF --check icon_load_check.exe"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# The test pictures of the tool tests: a smooth logo with an alpha ramp, and
# flat colours with a transparent corner.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool"))
from bmpf_support import bmpf_output as bmpf, parse_args  # noqa: E402
from test_icons import flat, logo  # noqa: E402

ARGS = None
WINE_OR_SKIP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_or_skip.sh")


def files():
    """(name, kind, pages: (size, hot spot)) of the files to load; made in the current folder."""
    logo("logo.png", 300)
    flat("flat.png", 32, 12)
    bmpf("icon", "favicon.ico", "logo.png", "--sizes", "16,24,32,48,64,128,256")
    bmpf("icon", "mixed.ico", "flat.png", "logo.png", "--sizes", "32,48,128", "--depth", "4,32,32", "--png", "none")
    # wine's loader takes a bitmap page's size from the directory byte, where
    # 0 stands for 256, so among several pages it never picks a 256 x 256
    # bitmap page (Windows does); alone in its file the page is loaded.
    bmpf("icon", "bitmap256.ico", "logo.png", "--sizes", "256", "--png", "none")
    # Two colours and a transparent corner whose pixels carry a colour: the
    # 1-bit page holds black and one colour.
    flat("two.png", 32, 2)
    bmpf("icon", "mono.ico", "two.png", "--depth", "1")
    bmpf("icon", "edited.ico", "flat.png", "--depth", "4")
    logo("logo256.png", 256)
    bmpf("convert", "logo256.png", "edited.ico", "--insert")
    bmpf("icon", "pointer.cur", "flat.png", "logo.png", "--cursor", "--sizes", "32,48,256",
         "--hotspot", "3,5", "--hotspot", "20,30", "--hotspot", "100,90")
    return [
        ("favicon.ico", "icon", [(s, None) for s in (16, 24, 32, 48, 64, 128, 256)]),
        ("mixed.ico", "icon", [(32, None), (48, None), (128, None)]),
        ("bitmap256.ico", "icon", [(256, None)]),
        ("mono.ico", "icon", [(32, None)]),
        ("edited.ico", "icon", [(32, None), (256, None)]),
        ("pointer.cur", "cursor", [(32, (3, 5)), (48, (20, 30)), (256, (100, 90))]),
    ]


def expected_pages(name):
    """bmpf's own reading of every page, by size."""
    os.makedirs(name + "-pages")
    pages = {}
    for png in bmpf("extract", name, name + "-pages").split():
        im = Image.open(png).convert("RGBA")
        pages[im.size[0]] = im.tobytes()
    return pages


def differences(got, want):
    """Pixels whose alpha differs, or whose colour differs where they show."""
    bad = 0
    for i in range(0, len(want), 4):
        if got[i + 3] != want[i + 3] or (want[i + 3] and got[i:i + 3] != want[i:i + 3]):
            bad += 1
    return bad


def drawn_differences(over_white, over_black, want):
    """Pixels that, drawn over white and over black, do not show the background
    where they are transparent or their colour where they are opaque."""
    bad = 0
    for i in range(len(want) // 4):
        alpha, colour = want[4 * i + 3], want[4 * i:4 * i + 3]
        white, black = over_white[3 * i:3 * i + 3], over_black[3 * i:3 * i + 3]
        if alpha == 0:
            bad += white != b"\xff\xff\xff" or black != b"\0\0\0"
        elif alpha == 255:
            bad += white != colour or black != colour
    return bad


def add_options(parser):
    """The Windows program that loads icons as Windows does."""
    parser.add_argument("--check", required=True)


def main():
    global ARGS
    ARGS, _ = parse_args(add_options)
    check = subprocess.run(["sh", WINE_OR_SKIP], capture_output=True, text=True)
    if check.returncode != 0:
        print(check.stdout, end="")
        sys.exit(check.returncode)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        for name, kind, pages in files():
            want = expected_pages(name)
            sizes = [s for s, _ in pages]
            run = subprocess.run(["wine", ARGS.check, name, kind, *map(str, sizes)], capture_output=True, text=True)
            lines = run.stdout.split("\n")
            if run.returncode != 0:
                print(f"{name}: the loader failed: {run.stderr.strip()}")
                failures += 1
                continue
            for (size, hot), line in zip(pages, lines):
                fields = list(map(int, line.split()))
                problems = []
                if fields[1:3] != [size, size]:
                    problems.append(f"loaded as {fields[1]} x {fields[2]}")
                if hot and tuple(fields[3:5]) != hot:
                    problems.append(f"hot spot {fields[3]},{fields[4]}, want {hot[0]},{hot[1]}")
                with open(f"{name}-{size}.rgba", "rb") as f:
                    bad = differences(f.read(), want[size])
                if bad:
                    problems.append(f"{bad} pixels differ from bmpf's reading")
                with open(f"{name}-{size}-over-white.rgb", "rb") as white, \
                        open(f"{name}-{size}-over-black.rgb", "rb") as black:
                    drawn = drawn_differences(white.read(), black.read(), want[size])
                if drawn:
                    problems.append(f"{drawn} pixels drawn over white or black show what they should not")
                status = "; ".join(problems) or "ok"
                print(f"{name} at {size}: {status}")
                failures += bool(problems)
    if failures:
        sys.exit(f"{failures} pages were not loaded as bmpf wrote them")
    print("every page loaded at its size, with its alpha and hot spot")


if __name__ == "__main__":
    main()
