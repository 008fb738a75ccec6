"""bmpf reading opaque 8-bit RGB PNGs, whose image data is inflated whole:
PNGs made here chunk by chunk, with random filtered rows under each filter
type (and a mix), odd widths, image data split over many chunks, chunks
after it and no IEND, must convert to a bitmap of the pixels Pillow decodes;
damaged ones (a checksum, image data interrupted by another chunk, an unknown filter, data cut
short or too short, an unknown critical chunk) must fail with the reason
and leave no output. Run with Debian's python3 (it has Pillow)."""
import os
import random
import struct
import tempfile
import unittest
import zlib

from PIL import Image

from bmpf_support import bmpf, parse_args

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data, crc=None):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) if crc is None else crc)


def ihdr(width, height):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))


def filtered_rows(width, height, filters, seed=1):
    """Random rows of `width` RGB pixels, row y under filter filters[y % len]."""
    rng = random.Random(seed)
    return b"".join(bytes([filters[y % len(filters)]]) + rng.randbytes(3 * width) for y in range(height))


def png(width, height, data, pieces=1, after=b"", end=True):
    """A PNG of the zlib stream `data` in `pieces` image data chunks, the
    chunks `after` after them, and IEND when `end`."""
    step = max(1, -(-len(data) // pieces))
    idats = b"".join(chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
    return SIGNATURE + ihdr(width, height) + idats + after + (chunk(b"IEND", b"") if end else b"")


class PngInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def convert(self, name, data):
        src = os.path.join(self.dir.name, name + ".png")
        out = os.path.join(self.dir.name, name + ".bmp")
        with open(src, "wb") as f:
            f.write(data)
        return src, out, bmpf("-q", "convert", src, out)

    def test_rows_decode_as_pillow_decodes_them(self):
        # name, width, height, filters by row, image data chunks, after, IEND
        cases = [
            ("no filter", 5, 4, [0], 1, b"", True),
            ("left", 5, 4, [1], 1, b"", True),
            ("up", 5, 4, [2], 1, b"", True),
            ("average", 5, 4, [3], 1, b"", True),
            ("paeth", 5, 4, [4], 1, b"", True),
            ("every filter, one pixel wide", 1, 10, [0, 1, 2, 3, 4], 1, b"", True),
            ("every filter, no row padding", 4, 10, [4, 3, 2, 1, 0], 1, b"", True),
            ("every filter, wide", 333, 25, [1, 4, 3, 2, 0], 1, b"", True),
            ("data in many chunks", 17, 9, [4, 1], 37, b"", True),
            ("a text chunk after the data", 6, 3, [3], 2, chunk(b"tEXt", b"Comment\0after"), True),
            ("no IEND", 6, 3, [2, 4], 1, b"", False),
        ]
        for name, width, height, filters, pieces, after, end in cases:
            with self.subTest(name):
                data = png(width, height, zlib.compress(filtered_rows(width, height, filters)), pieces, after, end)
                src, out, run = self.convert(name.replace(" ", "-"), data)
                self.assertEqual(run.returncode, 0, run.stderr)
                with Image.open(src) as want, Image.open(out) as have:
                    self.assertEqual(have.size, (width, height))
                    self.assertEqual(have.convert("RGB").tobytes(), want.convert("RGB").tobytes())

    def test_damaged_image_data_fails_with_the_reason(self):
        width, height = 7, 5
        rows = filtered_rows(width, height, [4, 1])
        data = zlib.compress(rows)
        half = len(data) // 2
        row = 3 * width + 1  # the second row's filter byte
        whole = png(width, height, data)
        text = chunk(b"tEXt", b"Comment\0x")
        cases = [
            ("a wrong checksum on the second image data chunk",
             SIGNATURE + ihdr(width, height) + chunk(b"IDAT", data[:half]) +
             chunk(b"IDAT", data[half:], crc=0) + chunk(b"IEND", b""), "checksum (CRC) is wrong"),
            ("image data on both sides of a text chunk",
             SIGNATURE + ihdr(width, height) + chunk(b"IDAT", data[:half]) + text +
             chunk(b"IDAT", data[half:]) + chunk(b"IEND", b""), "cut short"),
            ("an unknown critical chunk after the data", png(width, height, data, after=chunk(b"ABCD", b"x")),
             "out of order"),
            ("an unknown filter", png(width, height, zlib.compress(rows[:row] + b"\x05" + rows[row + 1:])), "damaged"),
            ("rows short of the height", png(width, height, zlib.compress(rows[:-(3 * width + 1)])), "cut short"),
            ("the file cut within the image data", whole[:len(whole) - 30], "cut short"),
            ("a stream that is not deflate", png(width, height, b"\x78\x9c\xff\xff\xff" + data[5:]), "damaged"),
        ]
        for name, damaged, words in cases:
            with self.subTest(name):
                _, out, run = self.convert(name.replace(" ", "-"), damaged)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    ARGS, argv = parse_args()
    unittest.main(argv=argv)
