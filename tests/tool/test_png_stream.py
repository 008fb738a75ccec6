"""bmpf's PNG writer, deflating in strips on several threads: images of one
row, one column, an odd number of strips and rows longer than a strip, in
every colour type and depth it writes (palettes with and without tRNS), are
written through the writer (png_stream_probe) on 1 and 8 threads, and each
must decode to the rows given in libspng and in Pillow, with every chunk's
CRC and the zlib stream's Adler-32 checked (Python's zlib.decompress checks
it). Then bmpf convert itself: its -j and --png-level on a 24-bit bitmap.
Run with Debian's python3 (it has Pillow)."""
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

from PIL import Image

from bmpf_support import bmpf, parse_args

ARGS = None
GREY, RGB, INDEXED, RGBA = 0, 2, 3, 6
CHANNELS = {GREY: 1, RGB: 3, INDEXED: 1, RGBA: 4}
# The writer aims at strips of 512 KiB of filtered rows (a row and its
# filter byte; at least one row a strip).
STRIP = 1 << 19

# name, width, height, colour type, depth, tRNS entries, level
CASES = [
    ("one row", 5000, 1, RGB, 8, 0, -1),
    ("one column over three strips", 1, 300000, RGBA, 8, 0, -1),
    ("one column of grey", 1, 9, GREY, 8, 0, -1),
    ("three strips, the last short", 1000, 3 * (STRIP // 3001) - 10, RGB, 8, 0, -1),
    ("rows longer than a strip", 300000, 3, RGBA, 8, 0, -1),
    ("grey 1 bit", 333, 41, GREY, 1, 0, -1),
    ("grey 2 bits", 301, 40, GREY, 2, 0, -1),
    ("grey 4 bits", 299, 39, GREY, 4, 0, 9),
    ("grey 8 bits, stored", 700, 1601, GREY, 8, 0, 0),
    ("indexed 1 bit, tRNS of one", 517, 33, INDEXED, 1, 1, -1),
    ("indexed 2 bits, full tRNS", 203, 20, INDEXED, 2, 4, 1),
    ("indexed 4 bits, tRNS of ten", 1001, 1049, INDEXED, 4, 10, -1),
    ("indexed 8 bits, no tRNS", 2000, 700, INDEXED, 8, 0, -1),
    ("indexed 8 bits, tRNS of 100", 64, 64, INDEXED, 8, 100, -1),
    ("RGBA, level 9", 640, 480, RGBA, 8, 0, 9),
]


def probe(*args):
    run = subprocess.run([ARGS.probe, *map(str, args)], capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(f"png_stream_probe {' '.join(map(str, args))}: {run.stderr}")


def chunks(data):
    """The PNG's chunks as (type, bytes), each CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, found = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind}"
        found.append((kind.decode(), body))
        at += 12 + length
    return found


def palette(depth, alphas):
    """The probe's palette as RGBA entries."""
    return [bytes(((e * 37) & 255, (e * 91) & 255, (e * 13 + 7) & 255, (e * 53) & 255 if e < alphas else 255))
            for e in range(1 << depth)]


def expected_rgba(rows, width, height, kind, depth, alphas):
    """The rows given, in the PNG's own layout, as 8-bit RGBA."""
    n = width * height
    if kind in (RGB, RGBA) or (kind == GREY and depth == 8):
        out = bytearray(n * 4)
        step = CHANNELS[kind]
        for c in range(3):
            out[c::4] = rows[(c if step > 1 else 0)::step]
        out[3::4] = rows[3::4] if kind == RGBA else b"\xff" * n
        return bytes(out)
    row_bytes = (width * depth + 7) // 8
    entries = palette(depth, alphas)
    out = bytearray()
    for y in range(height):
        row = rows[y * row_bytes:(y + 1) * row_bytes]
        for x in range(width):
            bit = x * depth
            v = (row[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
            if kind == INDEXED:
                out += entries[v]
            else:
                g = v * 255 // ((1 << depth) - 1)
                out += bytes((g, g, g, 255))
    return bytes(out)


class PngStreamTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def check_stream(self, data, width, height, kind, depth, alphas):
        """The chunks in order, the palette and tRNS, and one zlib stream of
        every row with its filter byte."""
        found = chunks(data)
        names = [k for k, _ in found]
        want = ["IHDR"] + (["PLTE"] if kind == INDEXED else []) + (["tRNS"] if alphas else []) + ["pHYs"]
        self.assertEqual(names[:len(want)], want)
        self.assertEqual(set(names[len(want):-1]), {"IDAT"})
        self.assertEqual(names[-1], "IEND")
        self.assertEqual(found[0][1], struct.pack(">IIBBBBB", width, height, depth, kind, 0, 0, 0))
        self.assertEqual(dict(found)["pHYs"], struct.pack(">IIB", 11811, 11811, 1))  # 300 dpi
        pixels = zlib.decompress(b"".join(b for k, b in found if k == "IDAT"))  # checks the Adler-32
        row_bytes = (width * CHANNELS[kind] * depth + 7) // 8
        self.assertEqual(len(pixels), height * (row_bytes + 1))
        self.assertTrue(all(pixels[y * (row_bytes + 1)] <= 4 for y in range(height)))

    def test_strips_decode_to_the_rows_given(self):
        for name, width, height, kind, depth, alphas, level in CASES:
            with self.subTest(name):
                outs = {}
                for threads in (1, 8):
                    out = os.path.join(self.dir.name, f"{threads}.png")
                    probe("write", out, width, height, kind, depth, threads, level, alphas)
                    with open(out, "rb") as f:
                        outs[threads] = f.read()
                with open(out + ".rows", "rb") as f:
                    want = expected_rgba(f.read(), width, height, kind, depth, alphas)
                self.check_stream(outs[8], width, height, kind, depth, alphas)
                # The strips do not depend on the threads: the same bytes.
                self.assertEqual(outs[1], outs[8])
                probe("decode", out, out + ".spng")
                with open(out + ".spng", "rb") as f:
                    self.assertTrue(f.read() == want, "libspng decodes other pixels")
                with Image.open(out) as im:
                    self.assertTrue(im.convert("RGBA").tobytes() == want, "Pillow decodes other pixels")

    def test_refused_formats(self):
        out = os.path.join(self.dir.name, "x.png")
        for args, words in [
            ((0, 5, GREY, 8, 1, -1, 0), "no pixels"),
            ((5, 5, RGB, 4, 1, -1, 0), "colour type 2 at 4 bits"),
            ((5, 5, RGB, 8, 1, 10, 0), "level is 0 to 9"),
            ((5, 5, INDEXED, 2, 1, -1, 5), "more palette alpha values"),
        ]:
            with self.subTest(words):
                run = subprocess.run([ARGS.probe, "write", out, *map(str, args)], capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(out))


class ConvertTest(unittest.TestCase):
    """bmpf convert's PNG of a 24-bit bitmap, stored bottom row first with
    blue first: on any -j and --png-level the pixels are the bitmap's."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.bmp = os.path.join(self.dir.name, "in.bmp")
        # Over 256 colours, so the PNG is RGB, over several strips.
        w, h = 1500, 700
        im = Image.frombytes("RGB", (w, h), bytes(((x * 7) ^ (x >> 3) * 11) & 255 for x in range(w * h * 3)))
        im.save(self.bmp)
        self.want = im.tobytes()

    def tearDown(self):
        self.dir.cleanup()

    def convert(self, *options):
        out = os.path.join(self.dir.name, "out.png")
        run = bmpf("convert", self.bmp, out, *options)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out, "rb") as f:
            data = f.read()
        with Image.open(out) as im:
            self.assertEqual(im.mode, "RGB")
            self.assertTrue(im.tobytes() == self.want, f"other pixels with {options}")
        return data

    def test_threads_and_levels(self):
        one = self.convert("-j", "1")
        self.assertEqual(self.convert("-j", "8"), one)
        self.assertEqual(self.convert(), one)
        self.assertGreater(len(self.convert("--png-level", "0")), len(self.want))  # stored
        self.convert("--png-level=9", "-j", "3")

    def test_usage_errors(self):
        out = os.path.join(self.dir.name, "out.png")
        for options, words in [
            (["--png-level", "10"], "--png-level needs 0 to 9"),
            (["--png-level"], "--png-level needs a value (N)"),
            (["-j", "0"], "-j needs a number of threads, 1 or more"),
        ]:
            with self.subTest(words):
                run = bmpf("convert", self.bmp, out, *options)
                self.assertEqual(run.returncode, 2)
                self.assertIn(words, run.stderr)
        run = bmpf("convert", self.bmp, out + ".bmp", "--png-level", "3")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--png-level needs a PNG output", run.stderr)


def add_options(parser):
    """The program that writes and reads PNG streams through bmpf's writer."""
    parser.add_argument("--probe", required=True)


def main():
    global ARGS
    ARGS, argv = parse_args(add_options)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
