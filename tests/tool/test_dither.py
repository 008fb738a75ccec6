"""bmpf's reductions to a palette with --dither and --palette, read back by
Pillow: the dither each output gets by default (as the help says), fixed
palettes that give only their colours, palettes read from files, and the
ordered dither's stable pattern. Run with Debian's python3 (it has Pillow)."""
import math
import os
import random
import tempfile
import unittest

from bmpf_support import bmpf, parse_args

from PIL import Image

VGA = {(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)}
WEB = {(r, g, b) for r in range(0, 256, 51) for g in range(0, 256, 51) for b in range(0, 256, 51)}


def photo(path, w=96, h=72, seed=1, alpha=False):
    """A photograph's kind of picture: smooth colour waves and a little
    noise, thousands of colours; with `alpha`, a transparent left edge."""
    rnd = random.Random(seed)
    im = Image.new("RGBA", (w, h))
    im.putdata([(int(127 + 100 * math.sin(x / 9 + y / 23) + rnd.randint(-12, 12)),
                 int(127 + 100 * math.sin(y / 7 - x / 31) + rnd.randint(-12, 12)),
                 int(127 + 90 * math.cos((x + y) / 17) + rnd.randint(-12, 12)),
                 0 if alpha and x < 4 else 255) for y in range(h) for x in range(w)])
    im.save(path)
    return im


def colours(path):
    """The colours of the shown pixels, as Pillow reads the file."""
    with Image.open(path) as im:
        return {px[:3] for px in im.convert("RGBA").getdata() if px[3] != 0}


def icon_pages(path):
    """RGBA pixels of each page of an icon by side, as Pillow reads it."""
    pages = {}
    with Image.open(path) as im:
        for size in im.info["sizes"]:
            im.size = size
            pages[size[0]] = list(im.convert("RGBA").getdata())
    return pages


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def convert(self, *args):
        run = bmpf("convert", *args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


class Defaults(Case):
    """What the help says each output gets without --dither."""

    def test_bitmaps_get_fs_and_rle_none(self):
        photo(self.path("photo.png"))
        for fmt, depth, default in (("bmp", 8, "fs"), ("bmp", 4, "fs"), ("bmp", 1, "fs"), ("os2v2", 8, "fs"),
                                    ("rle", 8, "none"), ("rle", 4, "none")):
            with self.subTest(fmt=fmt, depth=depth):
                outs = {}
                for dither in ("", "none", "fs"):
                    name = f"{fmt}{depth}{dither}.bmp"
                    self.convert(self.path("photo.png"), self.path(name), "--format", fmt, "--depth", depth,
                                 *(["--dither", dither] if dither else []))
                    outs[dither] = self.read(name)
                self.assertNotEqual(outs["none"], outs["fs"])
                self.assertEqual(outs[""], outs[default])

    def test_bitmap_inputs_reduced_in_the_save_callbacks(self):
        # A 24-bit bitmap is reduced in the save callbacks, not from RGBA,
        # for the module's saves and for bmpf's own RLE packets alike.
        photo(self.path("photo.png")).convert("RGB").save(self.path("photo.bmp"))
        for fmt, default in (("bmp", "fs"), ("rle", "none")):
            with self.subTest(fmt=fmt):
                outs = {}
                for dither in ("", "none", "fs"):
                    self.convert(self.path("photo.bmp"), self.path(f"out{dither}.{fmt}"), "--depth", 8,
                                 *(["--dither", dither] if dither else []))
                    outs[dither] = self.read(f"out{dither}.{fmt}")
                self.assertNotEqual(outs["none"], outs["fs"])
                self.assertEqual(outs[""], outs[default])

    def test_icon_pages_of_32_and_below_get_none_larger_fs(self):
        photo(self.path("photo.png"), 128, 128, alpha=True)
        built = {}
        for dither in ("", "none", "fs"):
            out = self.path(f"icon{dither}.ico")
            # At 4 bits every page has more colours than its palette.
            run = bmpf("icon", out, self.path("photo.png"), "--sizes", "16,32,48,64", "--depth", 4,
                       *(["--dither", dither] if dither else []))
            self.assertEqual(run.returncode, 0, run.stderr)
            built[dither] = icon_pages(out)
        for side in (16, 32, 48, 64):
            with self.subTest(side=side):
                self.assertTrue(built["none"][side] != built["fs"][side], "fs and none alike")
                self.assertTrue(built[""][side] == built["none" if side <= 32 else "fs"][side], "not the default")

    def test_help_names_the_defaults(self):
        for command in ("convert", "icon"):
            with self.subTest(command=command):
                run = bmpf(command, "--help")
                text = " ".join(run.stdout.split())
                self.assertIn("--dither none|fs[=LEVEL]|ordered[=N]", text)
                self.assertIn("--palette windows16|web|FILE", text)
                self.assertIn("32 pixels and below", text)


class FixedPalettes(Case):
    def test_named_palettes_give_only_their_colours_at_their_depth(self):
        photo(self.path("photo.png"))
        for palette, want, depth in (("windows16", VGA, 4), ("web", WEB, 8)):
            for dither in ("none", "fs", "ordered=4"):
                with self.subTest(palette=palette, dither=dither):
                    out = self.path(f"{palette}-{dither}.bmp")
                    self.convert(self.path("photo.png"), out, "--palette", palette, "--dither", dither)
                    with Image.open(out) as im:
                        self.assertEqual(im.mode, "P")
                        self.assertEqual(len(im.getpalette()) // 3, 1 << depth)
                    shown = colours(out)
                    self.assertLessEqual(shown, want)
                    self.assertGreater(len(shown), 4)

    def test_a_palette_bitmap_input_is_mapped_onto_the_palette(self):
        # The rows of an 8-bit bitmap would otherwise be copied as they are.
        photo(self.path("photo.png")).convert("RGB").quantize(200).save(self.path("eight.bmp"))
        self.convert(self.path("eight.bmp"), self.path("out.bmp"), "--palette", "windows16", "--depth", 8)
        self.assertLessEqual(colours(self.path("out.bmp")), VGA)

    def test_palettes_from_files(self):
        photo(self.path("photo.png"))
        five = [(0, 0, 0), (250, 20, 20), (20, 250, 20), (20, 20, 250), (240, 240, 240)]
        indexed = Image.new("P", (5, 1))
        indexed.putpalette([c for rgb in five for c in rgb])
        indexed.putdata(range(5))
        indexed.save(self.path("five.png"))
        indexed.save(self.path("five.bmp"))
        Image.new("RGB", (7, 1), (9, 99, 199)).save(self.path("one.png"))  # one colour, no palette
        many = Image.new("RGB", (300, 1))
        many.putdata([(i % 256, i // 256, 7) for i in range(300)])
        many.save(self.path("many.png"))
        for source, want in (("five.png", set(five)), ("five.bmp", set(five)), ("one.png", {(9, 99, 199)})):
            with self.subTest(source=source):
                out = self.path(source + ".bmp")
                self.convert(self.path("photo.png"), out, "--palette", self.path(source))
                self.assertEqual(colours(out), want)
        run = bmpf("convert", self.path("photo.png"), self.path("x.bmp"), "--palette", self.path("many.png"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("more than 256 colours", run.stderr)
        self.assertFalse(os.path.exists(self.path("x.bmp")))

    def test_icon_pages_on_a_fixed_palette_keep_their_transparency(self):
        photo(self.path("photo.png"), 64, 64, alpha=True)
        out = self.path("vga.ico")
        run = bmpf("icon", out, self.path("photo.png"), "--sizes", "16,48", "--palette", "windows16")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("4 bits", run.stdout)
        for side, pixels in icon_pages(out).items():
            with self.subTest(side=side):
                self.assertLessEqual({px[:3] for px in pixels if px[3]}, VGA)
                self.assertEqual(pixels[0][3], 0)

    def test_icon_pages_refuse_a_full_palette_without_black(self):
        photo(self.path("photo.png"), 24, 24, alpha=True)
        full = Image.new("P", (16, 1))
        full.putpalette([c for i in range(16) for c in (i * 16 + 15, 200, 100)])
        full.putdata(range(16))
        full.save(self.path("noblack.png"))
        run = bmpf("icon", self.path("x.ico"), self.path("photo.png"), "--palette", self.path("noblack.png"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("no black for the page's transparent pixels", run.stderr)
        self.assertFalse(os.path.exists(self.path("x.ico")))
        # At 8 bits there is room: black is added, for the transparent pixels only.
        run = bmpf("icon", self.path("x.ico"), self.path("photo.png"), "--palette", self.path("noblack.png"),
                   "--depth", 8)
        self.assertEqual(run.returncode, 0, run.stderr)
        pixels = icon_pages(self.path("x.ico"))[24]
        want = {(i * 16 + 15, 200, 100) for i in range(16)}
        self.assertLessEqual({px[:3] for px in pixels if px[3]}, want)
        self.assertEqual({px for px in pixels if not px[3]}, {(0, 0, 0, 0)})

    def test_refusals(self):
        photo(self.path("photo.png"))
        src = self.path("photo.png")
        for args in (("--palette", "web", "--depth", 4), ("--palette", "windows16", "--depth", 24),
                     ("--dither", "fs=2"), ("--dither", "ordered=3"), ("--dither",),
                     ("--palette", "web", "--format", "png")):
            with self.subTest(args=args):
                run = bmpf("convert", src, self.path("x.bmp") if "png" not in args else self.path("x.png"), *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertFalse(os.path.exists(self.path("x.bmp")))
        # Standard input cannot be both the palette and an image.
        for command in (("convert", "-", self.path("x.bmp")), ("icon", self.path("x.ico"), "-")):
            with self.subTest(command=command[0]):
                with open(src, "rb") as f:
                    run = bmpf(*command, "--palette", "-", stdin=f)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("standard input is the palette", run.stderr)


class OrderedDither(Case):
    def test_pattern_stays_where_the_picture_stays(self):
        # Two frames that differ in one corner, onto a fixed palette: an
        # ordered dither changes only the pixels that changed; error
        # diffusion carries the change on to the rest of the frame.
        a = photo(self.path("a.png"))
        b = a.copy()
        for x in range(8):
            for y in range(8):
                b.putpixel((x, y), (255, 255, 255, 255))
        b.save(self.path("b.png"))
        changed = {}
        for dither in ("ordered", "fs"):
            frames = []
            for name in ("a", "b"):
                out = self.path(f"{name}-{dither}.bmp")
                self.convert(self.path(f"{name}.png"), out, "--palette", "web", "--dither", dither)
                with Image.open(out) as im:
                    frames.append(list(im.convert("RGB").getdata()))
            changed[dither] = {i for i, (p, q) in enumerate(zip(*frames)) if p != q}
        corner = {y * a.width + x for y in range(8) for x in range(8)}
        self.assertLessEqual(changed["ordered"], corner)
        self.assertGreater(len(changed["fs"] - corner), 20)


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
