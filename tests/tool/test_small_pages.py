"""Small icon pages: downscaled pages of 48 px and below are sharpened by
default, --sharpen sets the amount, and --source S=FILE makes one size from
a picture of its own. Pages read back with Pillow. Run with Debian's
python3 (it has Pillow)."""
import os
import unittest

from PIL import Image

import bmpf_support  # noqa: E402
from bmpf_support import bmpf, parse_args


def run_ok(test, *args):
    run = bmpf(*args)
    test.assertEqual(run.returncode, 0, run.stderr)
    return run


def pages(path):
    """{size: RGBA image} of every page of an icon."""
    with Image.open(path) as ico:
        return {s[0]: ico.ico.getimage(s).convert("RGBA") for s in ico.ico.sizes()}


def edge_contrast(im):
    """The sum of the squared luminance steps between neighbours along the
    middle row: an edge spread over fewer pixels scores more."""
    grey = im.convert("L")
    y = im.height // 2
    return sum((grey.getpixel((x + 1, y)) - grey.getpixel((x, y))) ** 2 for x in range(im.width - 1))


class SmallPagesTest(bmpf_support.FolderTest):
    def picture(self, name, size, draw):
        im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        for y in range(size):
            for x in range(size):
                im.putpixel((x, y), draw(x, y))
        im.save(self.path(name))
        return self.path(name)

    def stripes(self):
        """512 px of dark and light grey columns 40 px wide: soft when shrunk."""
        return self.picture("stripes.png", 512, lambda x, y: (190, 190, 190, 255) if x // 40 % 2 else (60, 60, 60, 255))

    def test_small_pages_are_sharpened_by_default(self):
        stripes = self.stripes()
        sizes = "16,32,48,64"
        run_ok(self, "icon", self.path("default.ico"), stripes, "--sizes", sizes, "--depth", "32")
        run_ok(self, "icon", self.path("plain.ico"), stripes, "--sizes", sizes, "--depth", "32", "--sharpen", "0")
        run_ok(self, "icon", self.path("strong.ico"), stripes, "--sizes", sizes, "--depth", "32", "--sharpen", "1.5")
        default, plain, strong = (pages(self.path(n)) for n in ("default.ico", "plain.ico", "strong.ico"))
        for size in (16, 32, 48):
            with self.subTest(size=size):
                self.assertGreater(edge_contrast(default[size]), edge_contrast(plain[size]))
                self.assertGreater(edge_contrast(strong[size]), edge_contrast(default[size]))
        # Above 48 px only --sharpen sharpens.
        self.assertEqual(default[64].tobytes(), plain[64].tobytes())
        self.assertGreater(edge_contrast(strong[64]), edge_contrast(plain[64]))

    def test_sharpening_lends_no_colour_from_transparency_and_keeps_flat_areas(self):
        # Opaque red on the left half, transparent (black beneath) on the right.
        half = self.picture("half.png", 256, lambda x, y: (255, 0, 0, 255) if x < 128 else (0, 0, 0, 0))
        flat = self.picture("flat.png", 256, lambda x, y: (40, 90, 200, 255))
        run_ok(self, "icon", self.path("half.ico"), half, "--sizes", "16", "--depth", "32", "--sharpen", "2")
        run_ok(self, "icon", self.path("flat.ico"), flat, "--sizes", "16", "--depth", "32", "--sharpen", "2")
        page = pages(self.path("half.ico"))[16]
        for x in range(16):
            r, g, b, a = page.getpixel((x, 8))
            if a:
                self.assertEqual((r, g, b), (255, 0, 0), f"x={x} alpha={a}")
        self.assertEqual(page.getpixel((15, 8))[3], 0)
        self.assertEqual(page.getpixel((0, 8)), (255, 0, 0, 255))
        self.assertEqual(set(pages(self.path("flat.ico"))[16].getdata()), {(40, 90, 200, 255)})

    def test_pages_at_their_own_size_are_not_sharpened(self):
        small = self.picture("small.png", 16, lambda x, y: (255, 255, 255, 255) if (x // 3) % 2 else (0, 0, 0, 255))
        run_ok(self, "icon", self.path("own.ico"), small, "--sizes", "16", "--sharpen", "3")
        with Image.open(small) as im:
            self.assertEqual(pages(self.path("own.ico"))[16].tobytes(), im.convert("RGBA").tobytes())

    def test_a_size_made_from_its_own_source(self):
        big = self.picture("big.png", 64, lambda x, y: (0, 0, 255, 255))
        red16 = self.picture("red16.png", 16, lambda x, y: (255, 0, 0, 255))
        green = self.picture("green.png", 20, lambda x, y: (0, 200, 0, 255))
        # The implicit rule would take red16.png for 16; --source names green.png.
        run = run_ok(self, "icon", self.path("app.ico"), big, red16, "--sizes", "16,32", "--source", f"16={green}")
        self.assertRegex(run.stdout, r"page 1: 16 x 16.*green\.png")
        self.assertRegex(run.stdout, r"page 2: 32 x 32.*big\.png")
        made = pages(self.path("app.ico"))
        self.assertEqual(made[16].getpixel((8, 8)), (0, 200, 0, 255))
        self.assertEqual(made[32].getpixel((8, 8)), (0, 0, 255, 255))

    def test_refusals(self):
        big = self.picture("big.png", 32, lambda x, y: (0, 0, 255, 255))
        out = self.path("x.ico")
        cases = [
            (["--sizes", "16", "--source", f"24={big}"], "names a size --sizes does not list"),
            (["--sizes", "16", "--source", f"16={big}", "--source", f"16={big}"], "gives size 16 twice"),
            (["--sizes", "16", "--source", big], "--source needs SIZE=FILE"),
            (["--sizes", "16", "--source", f"300={big}"], "--source needs SIZE=FILE"),
            (["--sharpen", "1"], "--sharpen goes with --sizes"),
            (["--sizes", "16", "--sharpen", "11"], "--sharpen takes an amount from 0 to 10"),
            (["--sizes", "16", "--source", f"16={self.path('missing.png')}"], "missing.png"),
        ]
        for options, words in cases:
            with self.subTest(options=options):
                run = bmpf("icon", out, big, *options)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv)
