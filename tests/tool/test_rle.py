"""bmpf's RLE8 and RLE4 files read back by Pillow, ImageMagick and bmpf
itself (the module) to the pixels converted: dithered pictures with flat
areas, at odd and even widths, from a PNG (the image held whole) and from a
stored bitmap (read by bands); the same file whatever the threads. Run
with Debian's python3."""
import io
import os
import struct
import subprocess
import tempfile
import unittest

from bmpf_support import bitmap_file, bmpf, info_header, parse_args, row_size

from PIL import Image

def dithered(width, height, colours):
    """A palette picture: a dithered gradient with noise, a flat panel and a
    row of two-pixel stripes."""
    grey = Image.linear_gradient("L").resize((width, height))
    noise = Image.effect_noise((width, height), 40)
    rgb = Image.merge("RGB", (grey, noise, grey.transpose(Image.Transpose.FLIP_LEFT_RIGHT)))
    rgb.paste((200, 30, 90), (width // 4, height // 4, width // 2, height // 2))
    for x in range(0, width, 4):
        rgb.paste((10, 250, 10), (x, height - 3, x + 2, height - 2))
    return rgb.quantize(colours, dither=Image.Dither.FLOYDSTEINBERG)


def stored_bitmap(path, im, bits):
    """An uncompressed bitmap of a palette picture at 4 or 8 bits."""
    w, h = im.size
    stride = row_size(w, bits)
    palette = im.getpalette()[:3 * (1 << bits)]
    palette += [0] * (3 * (1 << bits) - len(palette))
    entries = b"".join(bytes((palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)) for i in range(1 << bits))
    px = im.load()
    rows = bytearray()
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            if bits == 8:
                row[x] = px[x, y]
            else:
                row[x // 2] |= px[x, y] << (0 if x % 2 else 4)
        rows += row
    with open(path, "wb") as f:
        f.write(bitmap_file(info_header(w, h, bits, image_size=stride * h, resolution=2835), entries, bytes(rows)))


class RleReadBack(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def readers(self, rle):
        """The RGB bytes each reader gets from the file."""
        with Image.open(rle) as im:
            pillow = im.convert("RGB").tobytes()
        magick = subprocess.run(["convert-im6.q16", rle, "png:-"], capture_output=True, check=True).stdout
        with Image.open(io.BytesIO(magick)) as im:
            imagemagick = im.convert("RGB").tobytes()
        back = self.path("back.png")
        run = bmpf("convert", rle, back, "--force")
        self.assertEqual(run.returncode, 0, run.stderr)
        with Image.open(back) as im:
            module = im.convert("RGB").tobytes()
        return {"Pillow": pillow, "ImageMagick": imagemagick, "bmpf": module}

    def test_every_reader_gets_the_pixels(self):
        for bits in (8, 4):
            for width in (300, 303):
                picture = dithered(width, 40, 1 << bits)
                want = picture.convert("RGB").tobytes()
                png, bmp = self.path("in.png"), self.path("in.bmp")
                picture.save(png)
                stored_bitmap(bmp, picture, bits)
                for source in (png, bmp):
                    with self.subTest(bits=bits, width=width, source=os.path.basename(source)):
                        out = self.path("out.rle")
                        run = bmpf("convert", source, out, "--depth", str(bits), "--force")
                        self.assertEqual(run.returncode, 0, run.stderr)
                        with open(out, "rb") as f:
                            head = f.read(34)
                        self.assertEqual(struct.unpack_from("<HI", head, 28), (bits, 1 if bits == 8 else 2))
                        for reader, got in self.readers(out).items():
                            self.assertTrue(got == want, f"{reader} reads other pixels")

    def test_threads_write_the_same_file(self):
        # 280,000 pixels: rows packed on up to four threads, in pieces.
        for bits in (8, 4):
            picture = dithered(701, 400, 1 << bits)
            png = self.path("in.png")
            picture.save(png)
            files = {}
            for threads in ("1", "4"):
                out = self.path(f"out-{threads}.rle")
                run = bmpf("convert", png, out, "--depth", str(bits), "-j", threads)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(out, "rb") as f:
                    files[threads] = f.read()
            with self.subTest(bits=bits):
                self.assertTrue(files["1"] == files["4"], "-j 4 writes other bytes than -j 1")
                with Image.open(self.path("out-4.rle")) as im:
                    self.assertTrue(im.convert("RGB").tobytes() == picture.convert("RGB").tobytes())


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv)
