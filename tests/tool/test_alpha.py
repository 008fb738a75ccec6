"""bmpf reads the alpha of bitmaps, and the bit-field masks the module
refuses: 32-bit round trips, ImageMagick's V5 bitmaps, the rules for alpha
that says nothing, what info tells, icons and sheets made from such files,
and refusals, missing rows and the pixel limit on the pixels bmpf decodes
itself. Run with Debian's python3 (it has Pillow)."""
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

from bmpf_support import bitmap_file, bmpf, colour_masks, info_header, parse_args

IM_CONVERT = shutil.which("convert-im6.q16") or "convert"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def rgba_of(path):
    im = Image.open(path)
    im.load()
    return im.size, im.convert("RGBA").tobytes()


def translucent_png(path, w=7, h=5):
    """Colours and alpha that both vary, fully transparent pixels with colours
    of their own among them."""
    im = Image.new("RGBA", (w, h))
    im.putdata([(x * 36, y * 60, (x * y * 17) & 255, (x * 40 + y * 50) % 256) for y in range(h) for x in range(w)])
    im.save(path)
    return rgba_of(path)


def bitmap(w, h, bits, pixels, header=40, compression=0, masks=None):
    """A Windows bitmap; `masks` (red, green, blue, alpha) go in a header of
    56 bytes or more, else after the 40-byte one (four with compression 6)."""
    info = info_header(w, h, bits, compression, len(pixels), 2835, size=header)
    after = b""
    if header > 40:
        info += colour_masks(masks or (0, 0, 0, 0)) + bytes(header - 56)
    elif compression in (3, 6):
        after = colour_masks(masks[:4 if compression == 6 else 3])
    return bitmap_file(info, after, pixels)


def bgra_rows(pixels, w, h):
    """32-bit rows, bottom row first, of RGBA pixels given top row first."""
    rows = [b"".join(bytes((b, g, r, a)) for r, g, b, a in pixels[y * w:(y + 1) * w]) for y in range(h)]
    return b"".join(reversed(rows))


class AlphaTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def convert(self, src, *more):
        out = self.path(os.path.basename(src) + ".png")
        run = bmpf("convert", src, out, *more)
        self.assertEqual(run.returncode, 0, run.stderr)
        return rgba_of(out)

    def test_a_32_bit_bitmap_written_by_bmpf_or_imagemagick_keeps_its_alpha(self):
        src = self.path("logo.png")
        varied = translucent_png(src)
        # One alpha in every pixel is kept too: the written header names it.
        even = self.path("even.png")
        Image.new("RGBA", (3, 2), (10, 20, 30, 128)).save(even)
        for png, want in ((src, varied), (even, rgba_of(even))):
            ours = self.path("ours-" + os.path.basename(png) + ".bmp")
            run = bmpf("convert", png, ours, "--depth", "32")
            self.assertEqual(run.returncode, 0, run.stderr)
            theirs = self.path("theirs-" + os.path.basename(png) + ".bmp")
            subprocess.run([IM_CONVERT, png, theirs], check=True)
            self.assertEqual(struct.unpack_from("<I", read(theirs), 14)[0], 124, "ImageMagick writes V5")
            for made in (ours, theirs):
                with self.subTest(made=os.path.basename(made)):
                    self.assertEqual(self.convert(made), want)
                    self.assertIn(", alpha, ", bmpf("info", made).stdout)

    def test_fourth_bytes_or_alpha_that_say_nothing_load_opaque(self):
        w, h = 3, 2
        colours = [(10 * i, 20 * i, 30 * i) for i in range(w * h)]
        cases = [
            ("fourth bytes all 0", 40, 0, [0] * 6, "none"),
            ("fourth bytes all 128", 40, 0, [128] * 6, "none"),
            ("an alpha mask 0 in every pixel", 124, 3, [0] * 6, "unused"),
        ]
        for what, header, compression, alpha, words in cases:
            with self.subTest(what):
                pixels = bgra_rows([c + (a,) for c, a in zip(colours, alpha)], w, h)
                path = self.write("flat.bmp", bitmap(w, h, 32, pixels, header, compression,
                                                     (0xFF0000, 0xFF00, 0xFF, 0xFF000000)))
                size, got = self.convert(path)
                self.assertEqual(got, b"".join(bytes(c + (255,)) for c in colours))
                info = json.loads(bmpf("info", "--json", path).stdout)[0]["pages"][0]
                self.assertEqual(info["alpha"], words)
                text = bmpf("info", path).stdout
                self.assertEqual(", alpha unused (0 in every pixel)" in text, words == "unused", text)

    def test_icons_and_sheets_made_from_an_alpha_bitmap_keep_its_alpha(self):
        src = self.path("logo.png")
        want = translucent_png(src)
        bmp = self.path("logo.bmp")
        self.assertEqual(bmpf("convert", src, bmp, "--depth", "32").returncode, 0)
        icon = self.path("logo.ico")
        run = bmpf("icon", icon, bmp)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("32 bits", run.stdout)
        self.assertEqual(self.convert(icon), want)
        # A sheet draws pages over a checkerboard: the same picture from two
        # writers gives the same sheet, one whose alpha is lost another.
        opaque = bytearray(read(bmp))
        offset = struct.unpack_from("<I", opaque, 10)[0]
        opaque[offset + 3::4] = bytes(len(opaque[offset + 3::4]))
        sheets = []
        for name, made in (("ours", bmp), ("theirs", self.path("im.bmp")), ("opaque", self.write("o.bmp", opaque))):
            if name == "theirs":
                subprocess.run([IM_CONVERT, src, made], check=True)
            sheet = self.path(name + "-sheet.png")
            self.assertEqual(bmpf("sheet", made, sheet).returncode, 0)
            sheets.append(rgba_of(sheet))
        self.assertEqual(sheets[0], sheets[1])
        self.assertNotEqual(sheets[0], sheets[2])

    def test_masks_the_module_refuses_and_alpha_bit_fields(self):
        # 2 x 2, 4-4-4-4 under a V5 header and 8-8-8-8 of compression 6 in
        # blue-green-red-alpha order: the same picture.
        picture = [(255, 0, 0, 255), (0, 255, 0, 136), (0, 0, 255, 0), (255, 255, 255, 17)]
        nibbles = [tuple(v // 17 for v in p) for p in picture]
        rows16 = [struct.pack("<2H", *(a << 12 | r << 8 | g << 4 | b for r, g, b, a in nibbles[y * 2:y * 2 + 2]))
                  for y in (1, 0)]
        rgba16 = bitmap(2, 2, 16, b"".join(rows16), 124, 3, (0x0F00, 0x00F0, 0x000F, 0xF000))
        rows32 = b"".join(bytes(p) for y in (1, 0) for p in picture[y * 2:y * 2 + 2])
        abf = bitmap(2, 2, 32, rows32, 40, 6, (0xFF, 0xFF00, 0xFF0000, 0xFF000000))
        want = ((2, 2), b"".join(bytes(p) for p in picture))
        for name, data in (("4444.bmp", rgba16), ("abf.bmp", abf)):
            with self.subTest(name):
                self.assertEqual(self.convert(self.write(name, data)), want)

    def test_refusals_missing_rows_and_the_pixel_limit_on_pixels_bmpf_decodes(self):
        masks = (0x0F00, 0x00F0, 0x000F, 0xF000)
        full = bitmap(4, 4, 16, bytes(range(32)), 124, 3, masks)
        cut = self.write("cut.bmp", full[:len(full) - 16])
        run = bmpf("convert", cut, self.path("cut.png"))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("cut.bmp: warning: the pixel data ends early: 2 of 4 rows are missing (loaded blank)",
                      run.stderr)
        run = bmpf("--strict", "convert", cut, self.path("strict.png"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("2 of 4 rows are missing", run.stderr)
        self.assertFalse(os.path.exists(self.path("strict.png")))
        limited = bmpf("--max-pixels", "15", "convert", self.write("full.bmp", full), self.path("big.png"))
        self.assertEqual(limited.returncode, 1)
        self.assertIn("image of 4 x 4 is over the limit of 15 pixels", limited.stderr)

        overlap = self.write("overlap.bmp", bitmap(1, 1, 16, bytes(4), 124, 3, (0x0F00, 0x0FF0, 0x000F, 0)))
        refused = {
            overlap: "overlap.bmp: bit-field masks bmpf cannot read (red 0x0F00, green 0x0FF0, blue 0x000F, "
                     "alpha 0x0000): red and green share bits",
            self.write("rle24.bmp", bitmap(1, 1, 24, bytes(4), 64, 4)):
                "rle24.bmp: a bitmap of a kind bmpf cannot read: compression 4 at 24 bits",
        }
        for path, words in refused.items():
            for command in (["convert", path, self.path("x.png")], ["info", path]):
                with self.subTest(command[0], file=os.path.basename(path)):
                    run = bmpf(*command)
                    self.assertEqual(run.returncode, 1)
                    self.assertIn(words, run.stderr)


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
