"""bmpf convert to every format the module writes, icon page editing and
delete-page, end to end, with Pillow reading what bmpf wrote. Run with
Debian's python3 (it has Pillow)."""
import os
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, parse_args

def picture(path, width, height, colours, holes=False):
    """A PNG with exactly `colours` colours; the top-left corner transparent when `holes`."""
    im = Image.new("RGBA", (width, height))
    for y in range(height):
        for x in range(width):
            c = (x + y * width) * 7 % colours
            alpha = 0 if holes and x < width // 3 and y < height // 3 else 255
            im.putpixel((x, y), (c & 255, (c >> 8) * 100 + 20, (c * 11) & 255, alpha))
    im.save(path)
    return im


def masked_black(im):
    """The picture as an icon page of 1 to 24 bits shows it: black where it is transparent."""
    out = im.copy()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            if im.getpixel((x, y))[3] == 0:
                out.putpixel((x, y), (0, 0, 0, 0))
    return out


def bits_of(path):
    """Bits per pixel in the header of a bitmap (page 1 of an icon)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"BM":
        size = struct.unpack_from("<I", data, 14)[0]
        return struct.unpack_from("<H", data, 14 + (10 if size == 12 else 14))[0]
    offset = struct.unpack_from("<I", data, 18)[0]
    return struct.unpack_from("<H", data, offset + 14)[0]


class ConvertTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.png = os.path.join(self.dir.name, "in.png")

    def tearDown(self):
        self.dir.cleanup()

    def out(self, name):
        return os.path.join(self.dir.name, name)

    def assert_same_pixels(self, path, want, alpha):
        with Image.open(path) as opened:
            got = opened.ico.frame(0) if opened.format == "ICO" else opened
            got = got.convert("RGBA")
        self.assertEqual(got.size, want.size)
        for y in range(want.size[1]):
            for x in range(want.size[0]):
                g, w = got.getpixel((x, y)), want.getpixel((x, y))
                self.assertEqual(g[:3], w[:3], f"pixel {x},{y}")
                if alpha:
                    self.assertEqual(g[3] == 0, w[3] == 0, f"alpha of pixel {x},{y}")

    def test_every_format_and_depth_from_png(self):
        cases = [("bmp", d) for d in (1, 4, 8, 16, 24, 32)] + [("rle", 4), ("rle", 8)] + \
                [(f, d) for f in ("os2", "os2v2", "ico", "cur") for d in (1, 4, 8, 24)]
        for fmt, depth in cases:
            with self.subTest(format=fmt, depth=depth):
                icon = fmt in ("ico", "cur")
                # Under an icon's mask the colour is black, which takes an entry.
                colours = {1: 2, 4: 16}.get(depth, 200) - (icon and depth <= 8)
                # 16 bits keep 5 bits a channel: use colours it holds exactly.
                want = picture(self.png, 14, 9, colours, holes=icon)
                if icon:
                    want = masked_black(want)
                if depth == 16:
                    want = want.point(lambda v: (v >> 3) * 255 // 31)
                    want.save(self.png)
                out = self.out(f"{fmt}{depth}.img")
                run = bmpf("convert", self.png, out, "--format", fmt, "--depth", str(depth))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(bits_of(out), depth)
                # Pillow reads a cursor's colours without its mask.
                self.assert_same_pixels(out, want, alpha=fmt == "ico")
                back = self.out(f"{fmt}{depth}.png")
                self.assertEqual(bmpf("convert", out, back).returncode, 0)
                self.assert_same_pixels(back, want, alpha=fmt in ("ico", "cur"))

    def test_format_from_the_name_and_default_depth(self):
        cases = [("a.bmp", 2, b"BM", 1), ("b.bmp", 12, b"BM", 4), ("c.dib", 200, b"BM", 8), ("d.bmp", 300, b"BM", 24),
                 ("e.rle", 12, b"BM", 4), ("f.rle", 200, b"BM", 8), ("f2.rle", 300, b"BM", 24), ("g.ico", 12, b"\0\0\1\0", 4),
                 ("h.cur", 300, b"\0\0\2\0", 24)]
        for name, colours, magic, depth in cases:
            with self.subTest(name=name):
                picture(self.png, 20, 20, colours)
                out = self.out(name)
                run = bmpf("convert", self.png, out)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(4)[:len(magic)], magic)
                self.assertEqual(bits_of(out), depth)
        with open(self.out("e.rle"), "rb") as f:
            self.assertEqual(struct.unpack_from("<I", f.read(34), 30)[0], 2, "RLE4 compression")

    def test_bitmap_to_bitmap_and_plain_convert_writes_anew(self):
        picture(self.png, 10, 6, 16)
        ico = self.out("x.ico")
        self.assertEqual(bmpf("convert", self.png, ico).returncode, 0)
        self.assertEqual(bmpf("convert", self.png, ico, "--insert").returncode, 0)
        # Without --insert or --replace the icon is a new file of one page.
        self.assertEqual(bmpf("convert", self.png, ico).returncode, 0)
        with Image.open(ico) as opened:
            self.assertEqual(len(opened.ico.entry), 1)
        os2 = self.out("x.os2")
        self.assertEqual(bmpf("convert", ico, os2, "--format", "os2").returncode, 0)
        self.assert_same_pixels(os2, Image.open(self.png).convert("RGBA"), alpha=False)

    def test_pages_inserted_replaced_and_deleted(self):
        ico = self.out("pages.ico")
        sizes = {}
        for name, side in (("a", 16), ("b", 32), ("c", 24), ("d", 20)):
            sizes[name] = os.path.join(self.dir.name, name + ".png")
            picture(sizes[name], side, side, 16, holes=True)
        steps = [
            (["convert", sizes["a"], ico], [16]),
            (["convert", sizes["b"], ico, "--insert"], [16, 32]),
            (["convert", sizes["c"], ico, "--insert", "--page", "1"], [24, 16, 32]),
            (["convert", sizes["d"], ico, "--replace", "--page", "2"], [24, 20, 32]),
            (["delete-page", ico, "3"], [24, 20]),
            (["convert", ico, ico, "--insert", "--in-page", "2"], [24, 20, 20]),
            (["convert", sizes["a"], ico, "--replace"], [24, 20, 16]),
        ]
        for args, widths in steps:
            with self.subTest(step=" ".join(args[:1] + args[3:])):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(ico, "rb") as f:
                    data = f.read()
                count = struct.unpack_from("<H", data, 4)[0]
                self.assertEqual([data[6 + 16 * i] for i in range(count)], widths)
                listing = subprocess.run(["icotool", "-l", ico], capture_output=True, text=True)
                self.assertEqual(listing.returncode, 0)
                self.assertEqual(listing.stdout.count("--icon --index="), len(widths))
        for page, name in ((1, "c"), (2, "d"), (3, "a")):
            back = self.out(f"page{page}.png")
            self.assertEqual(bmpf("convert", ico, back, "--page", str(page)).returncode, 0)
            self.assert_same_pixels(back, masked_black(Image.open(sizes[name]).convert("RGBA")), alpha=True)

    def test_errors_are_one_line_naming_the_file(self):
        picture(self.png, 300, 4, 2)
        cases = [
            (["convert", self.png, self.out("big.ico")], 1, "big.ico", "--sizes"),
            (["convert", self.out("missing.png"), self.out("x.bmp")], 1, "missing.png", "cannot open"),
            (["convert", self.png, self.out("x.txt")], 1, "x.txt", "format"),
            (["convert", self.png, self.out("x.bmp"), "--depth", "3"], 2, "convert", "bmp takes depth 1, 4, 8, 16, 24 or 32, not 3"),
            (["convert", self.png, self.out("x.os2"), "--format", "os2", "--depth", "32"], 2, "convert", "os2 takes depth 1, 4, 8 or 24, not 32"),
            (["convert", self.png, self.out("x.bmp"), "--format", "gif"], 2, "convert", "gif"),
            (["convert", self.png, self.out("x.bmp"), "--insert"], 2, "convert", "icon or cursor"),
            (["convert", self.png, self.out("x.ico"), "--insert", "--replace"], 2, "convert", "not both"),
            (["delete-page", self.png, "1"], 1, "in.png", "not an icon or cursor"),
            (["delete-page", self.out("missing.ico"), "1"], 1, "missing.ico", "cannot"),
            (["delete-page", self.png], 2, "delete-page", "page number"),
            (["delete-page", self.png, "two"], 2, "delete-page", "two"),
        ]
        for args, status, name, words in cases:
            with self.subTest(args=args[-2:]):
                run = bmpf(*args)
                self.assertEqual(run.returncode, status, run.stderr)
                lines = run.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn(name, lines[0])
                self.assertIn(words, lines[0])
        one = self.out("one.ico")
        picture(self.png, 8, 8, 2)
        self.assertEqual(bmpf("convert", self.png, one).returncode, 0)
        run = bmpf("delete-page", one, "1")
        self.assertEqual(run.returncode, 1)
        self.assertIn("only page", run.stderr)


class OwnFormTest(unittest.TestCase):
    """Conversions that keep the loaded bitmap's own form: its palette and
    indices where the depth allows, and PNG of the bitmap's own layout."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def out(self, name):
        return os.path.join(self.dir.name, name)

    def palette_bmp(self, name, colours, entries):
        """An 8-bit BMP whose palette is in no sorted order and has `entries`
        entries, of which the pixels use the first `colours`."""
        im = Image.new("P", (37, 11))
        palette = []
        for i in range(entries):
            palette += [(i * 97 + 13) & 255, (i * 31) & 255, 255 - i]
        im.putpalette(palette)
        im.putdata([(x * 3 + y * 5) % colours for y in range(11) for x in range(37)])
        path = self.out(name)
        im.save(path)
        return path, im

    def assert_indexed_as(self, path, want):
        with Image.open(path) as got:
            self.assertEqual(got.mode, "P")
            self.assertEqual(got.tobytes(), want.tobytes())
            n = len(want.getpalette()) // 3
            self.assertEqual(got.getpalette()[:3 * n], want.getpalette()[:3 * n])

    def test_palette_kept_at_its_own_and_a_larger_depth(self):
        src, im = self.palette_bmp("p8.bmp", 200, 256)
        same = self.out("same.bmp")
        self.assertEqual(bmpf("convert", src, same, "--depth", "8").returncode, 0)
        self.assert_indexed_as(same, im)
        # 4 bits to 8: the 4-bit file's palette and indices, not a new order.
        src4, _ = self.palette_bmp("p4src.bmp", 16, 16)
        four = self.out("four.bmp")
        self.assertEqual(bmpf("convert", src4, four, "--depth", "4").returncode, 0)
        self.assertEqual(bits_of(four), 4)
        wide = self.out("wide.bmp")
        self.assertEqual(bmpf("convert", four, wide, "--depth", "8").returncode, 0)
        self.assertEqual(bits_of(wide), 8)
        with Image.open(four) as narrow:
            self.assert_indexed_as(wide, narrow.copy())

    def test_default_depth_counts_the_colours_a_palette_image_uses(self):
        for used, entries, depth in ((2, 256, 1), (16, 256, 4), (17, 40, 8), (200, 256, 8)):
            with self.subTest(used=used):
                src, im = self.palette_bmp(f"u{used}.bmp", used, entries)
                out = self.out(f"u{used}-out.bmp")
                self.assertEqual(bmpf("convert", src, out).returncode, 0)
                self.assertEqual(bits_of(out), depth)
                with Image.open(out) as got:
                    self.assertEqual(got.convert("RGB").tobytes(), im.convert("RGB").tobytes())

    def test_png_output_in_the_bitmap_s_layout(self):
        src, im = self.palette_bmp("p.bmp", 100, 120)
        png = self.out("p.png")
        self.assertEqual(bmpf("convert", src, png).returncode, 0)
        self.assert_indexed_as(png, im)
        cases = [(12, "P"), (300, "RGB")]  # colours of a 24-bit bitmap, PNG mode
        for colours, mode in cases:
            with self.subTest(colours=colours):
                rgb = Image.new("RGB", (64, 40))
                rgb.putdata([((i * 7 % colours) & 255, (i * 7 % colours) >> 8 << 6, 9) for i in range(64 * 40)])
                bmp, png = self.out(f"c{colours}.bmp"), self.out(f"c{colours}.png")
                rgb.save(bmp)
                self.assertEqual(bmpf("convert", bmp, png).returncode, 0)
                with Image.open(png) as got:
                    self.assertEqual(got.mode, mode)
                    self.assertEqual(got.convert("RGB").tobytes(), rgb.tobytes())


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
