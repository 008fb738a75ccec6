"""bmpf's 32-bit bitmaps with transparency: the header that names the alpha
byte, and the alpha read back by the peers (Pillow, ImageMagick, gdk-pixbuf)
as it was in the source; an opaque image stays the module's plain bitmap.
Run with Debian's python3 (it has Pillow and the GdkPixbuf bindings)."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import gi
from PIL import Image

from bmpf_support import bmpf, parse_args

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

IM_CONVERT = shutil.which("convert-im6.q16") or "convert"
WIDTH, HEIGHT, DPI = 7, 5, 96
# Pixels per metre for the source's 96 dpi, rounded as the module rounds.
PPM = (DPI * 10000 + 127) // 254
ALPHAS = (0, 1, 64, 128, 200, 254, 255)


def source_pixels(opaque):
    """Top row first, 35 colours: each alpha of ALPHAS (none, partial, full)
    on every row, fully transparent pixels of several colours among them."""
    return [((y * WIDTH + x) * 7 & 255, 255 - (y * WIDTH + x) * 5, (x * 40 + y * 9) & 255,
             255 if opaque else ALPHAS[(x + y) % len(ALPHAS)])
            for y in range(HEIGHT) for x in range(WIDTH)]


def save_png(path, pixels):
    im = Image.new("RGBA", (WIDTH, HEIGHT))
    im.putdata(pixels)
    im.save(path, dpi=(DPI, DPI))


def read_pillow(path):
    with Image.open(path) as im:
        return list(im.convert("RGBA").getdata())


def read_imagemagick(path):
    run = subprocess.run([IM_CONVERT, path, "-depth", "8", "RGBA:-"], capture_output=True)
    if run.returncode != 0:
        raise AssertionError(run.stderr.decode())
    return [tuple(run.stdout[i:i + 4]) for i in range(0, len(run.stdout), 4)]


def read_gdk_pixbuf(path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    if not pixbuf.get_has_alpha():
        return [(0, 0, 0, -1)]  # no alpha: compares unequal to any source
    data, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
    return [tuple(data[y * stride + 4 * x:y * stride + 4 * x + 4])
            for y in range(pixbuf.get_height()) for x in range(pixbuf.get_width())]


READERS = [("Pillow", read_pillow), ("ImageMagick", read_imagemagick), ("gdk-pixbuf", read_gdk_pixbuf)]


def header(path):
    """The file and information header fields the tests look at."""
    with open(path, "rb") as f:
        data = f.read()
    fields = dict(zip(("magic", "fileSize", "pixelsAt", "headerSize", "width", "height", "planes", "bits",
                       "compression", "imageSize", "xPpm", "yPpm"),
                      struct.unpack_from("<2sI4xIIiiHHIIii", data)))
    fields["length"] = len(data)
    if fields["headerSize"] >= 124:
        fields["masks"] = struct.unpack_from("<4I", data, 14 + 40)
        fields["colourSpace"] = data[14 + 56:14 + 60]
    return fields


def visible(pixels):
    """Colours where alpha is above 0, alpha everywhere: what a reader must give back."""
    return [p if p[3] else (None, None, None, 0) for p in pixels]


class AlphaBitmapTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bmpf-alpha-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def convert(self, *args, warning=""):
        """Runs bmpf convert in the test's folder: it must succeed, with no
        message but the warning given."""
        run = bmpf("convert", *args, cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, f"bmpf: {warning}\n" if warning else "")

    def check_alpha_header(self, out):
        h = header(out)
        pixels = WIDTH * HEIGHT * 4
        self.assertEqual((h["magic"], h["headerSize"], h["pixelsAt"], h["fileSize"], h["length"]),
                         (b"BM", 124, 14 + 124, 14 + 124 + pixels, 14 + 124 + pixels))
        self.assertEqual((h["width"], h["height"], h["planes"], h["bits"], h["compression"], h["imageSize"]),
                         (WIDTH, HEIGHT, 1, 32, 3, pixels))
        self.assertEqual(h["masks"], (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
        self.assertEqual(h["colourSpace"], b"BGRs")
        self.assertEqual((h["xPpm"], h["yPpm"]), (PPM, PPM))

    def check_readers(self, out, want):
        for reader, read in READERS:
            with self.subTest(reader=reader):
                self.assertEqual(visible(read(out)), visible(want))

    def test_transparency_is_written_with_an_alpha_mask_that_peers_read(self):
        src = source_pixels(opaque=False)
        save_png(self.path("in.png"), src)
        cases = [
            # (what, output, options): each must keep the alpha
            ("the depth left to bmpf", "out.bmp", []),
            ("--depth 32", "out.bmp", ["--depth", "32"]),
            ("rle at 32 bits, uncompressed", "out.rle", ["--depth", "32"]),
            ("--format bmp into a folder", "dir/in.bmp", ["-o", "dir", "--format", "bmp"]),
        ]
        for what, out, options in cases:
            with self.subTest(what):
                if options[:1] == ["-o"]:
                    self.convert("in.png", *options)
                else:
                    self.convert("in.png", out, *options)
                self.check_alpha_header(self.path(out))
                self.check_readers(self.path(out), src)

    def test_an_icon_mask_becomes_alpha(self):
        # An 8-bit icon page shows transparency through its mask only: the
        # bitmap made of it keeps the masked pixels transparent.
        src = source_pixels(opaque=False)
        save_png(self.path("in.png"), src)
        self.convert("in.png", "in.ico", "--depth", "8", warning="in.ico: warning: partial transparency made all or "
                     "nothing: an 8-bit page has only a mask; use --depth 32")
        self.convert("in.ico", "out.bmp")
        h = header(self.path("out.bmp"))
        self.assertEqual((h["headerSize"], h["bits"], h["compression"]), (124, 32, 3))
        masked = [(r, g, b, 0 if a < 128 else 255) for r, g, b, a in src]
        self.check_readers(self.path("out.bmp"), masked)

    def test_an_opaque_image_stays_the_plain_bitmap(self):
        src = source_pixels(opaque=True)
        save_png(self.path("in.png"), src)
        cases = [
            # (what, options, depth written)
            ("--depth 32", ["--depth", "32"], 32),
            ("the depth left to bmpf: 35 colours fit a palette", [], 8),
        ]
        for what, options, bits in cases:
            with self.subTest(what):
                self.convert("in.png", "out.bmp", *options)
                h = header(self.path("out.bmp"))
                self.assertEqual((h["headerSize"], h["bits"], h["compression"]), (40, bits, 0))
                self.assertEqual((h["xPpm"], h["yPpm"]), (PPM, PPM))
                self.assertEqual(read_pillow(self.path("out.bmp")), src)


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
