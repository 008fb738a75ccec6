"""bmpf's messages say what is true: usage errors, depth refusals, what
info tells of a file, the words of an interrupt, a terminal as binary
output. Run with Debian's python3 (it has Pillow)."""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

ARGS = None


def bmpf(*args, **kwargs):
    return subprocess.run([ARGS.bmpf, *args], capture_output=True, text=True, **kwargs)


def write_bitmap(path, width, height, bits, compression=0, masks=(), rows=None):
    """A bitmap of a 40-byte header, its colour masks after it (bit fields)
    and `rows` of its `height` rows of pixels (all of them when None)."""
    stride = (width * bits + 31) // 32 * 4
    palette = bytes(4 << bits) if bits <= 8 else b""
    offset = 14 + 40 + 4 * len(masks) + len(palette)
    pixels = bytes((i * 37) & 0xFF for i in range(stride * (height if rows is None else rows)))
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, stride * height, 0, 0, 0, 0))
        f.write(b"".join(struct.pack("<I", m) for m in masks) + palette + pixels)


def write_png(path, size, colours):
    image = Image.new("RGBA", size)
    image.putdata([colours[i % len(colours)] for i in range(size[0] * size[1])])
    image.save(path)


class UsageTest(unittest.TestCase):
    def test_numbers_past_32_bits_are_usage_errors(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255)])
            out = os.path.join(d, "out.bmp")
            cases = [
                (["convert", png, out, "--page", "4294967297"], "--page needs a number"),
                (["convert", png, out, "--page", "2147483648"], "--page needs a number"),
                (["convert", png, out, "--page", "99999999999999999999999"], "--page needs a number"),
                (["convert", png, "-o", d, "-j", "4294967297"], "-j needs a number"),
                (["extract", png, d, "--page", "4294967297"], "--page needs a number"),
                (["icon", out + ".ico", png, "--depth", "4294967304"], "--depth needs D"),
                (["--max-pixels", "99999999999999999999999", "info", png], "--max-pixels needs a number"),
            ]
            for args, words in cases:
                with self.subTest(args=args[-2:]):
                    run = bmpf(*args)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(words, run.stderr)
            self.assertEqual(os.listdir(d), ["in.png"], "nothing written")

    def test_a_name_of_no_format_lists_dib(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255)])
            run = bmpf("convert", png, os.path.join(d, "out.xyz"))
            self.assertEqual(run.returncode, 1)
            self.assertIn("(end it in .png, .bmp, .dib, .rle, .ico or .cur, or give --format)", run.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bmpf", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
