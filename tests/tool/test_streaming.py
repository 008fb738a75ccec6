"""bmpf convert of bitmaps larger than the address space it is given: a
stored bitmap of 600 MB converts to PNG, BMP and RLE under a 200 MB limit
(RLIMIT_AS) with --max-pixels 0, and gives the same file as without the
limit. A file cut short while it is read fails the conversion and leaves
no output. Run with Debian's python3."""
import glob
import hashlib
import os
import resource
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from bmpf_support import bmpf, command, file_header, info_header, parse_args, row_size

ARGS = None
LIMIT_MB = 200


def write_bitmap(path, width, height, bits, row_of, top_first=False):
    """A 40-byte-header bitmap; row_of(y) gives stored row y's bytes (padded
    to 4 bytes here). 8 bits get a grey palette."""
    stride = row_size(width, bits)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256)) if bits == 8 else b""
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as f:
        f.write(file_header(offset + stride * height, offset))
        f.write(info_header(width, -height if top_first else height, bits, 0, stride * height, 2835))
        f.write(palette)
        for y in range(height):
            row = row_of(y)
            f.write(row + bytes(stride - len(row)))


def cycled_rows(width, bits, count):
    """count distinct rows of many colours (24 bits) or of runs (8 bits), so
    that the pixels are not one colour and still encode quickly."""
    n = width * bits // 8
    rows = []
    for k in range(count):
        if bits == 24:
            rows.append(bytes((x * 7 + k * 13 + (x // 3) * (x % 3)) & 255 for x in range(n)))
        else:
            rows.append(bytes(((x // 41) * 3 + k) & 255 for x in range(n)))
    return lambda y: rows[(y * 5) % count]


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT_MB << 20, LIMIT_MB << 20))


def file_hash(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def run(args, limited):
    """bmpf with `args`, under the address-space limit when `limited`."""
    return bmpf(*args, preexec_fn=limit_address_space if limited else None)


class LargerThanTheAddressSpace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not ARGS.address_limit:
            raise unittest.SkipTest("a sanitizer build reserves more address space than the limit allows")
        cls.dir = tempfile.TemporaryDirectory(prefix="bmpf-streaming-")
        d = cls.dir.name
        # 10000 x 20000 at 24 bits and 24000 x 25000 at 8: 600 MB each.
        cls.rgb = os.path.join(d, "rgb.bmp")
        write_bitmap(cls.rgb, 10000, 20000, 24, cycled_rows(10000, 24, 97))
        cls.grey = os.path.join(d, "grey.bmp")
        write_bitmap(cls.grey, 24000, 25000, 8, cycled_rows(24000, 8, 53), top_first=True)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def convert_both_ways(self, source, out, extra):
        """The file the conversion writes under the limit, which must be the
        one it writes without it; its hash."""
        hashes = []
        for limited in (False, True):
            r = run(["convert", source, out, "--max-pixels", "0"] + extra, limited)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, "")
            hashes.append(file_hash(out))
            os.remove(out)
        self.assertEqual(hashes[1], hashes[0], "the same file with and without the limit")

    def test_too_large_to_hold_without_max_pixels_0(self):
        r = run(["convert", self.rgb, os.path.join(self.dir.name, "x.png")], True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("image of 10000 x 20000 is over the limit of 134217728 pixels", r.stderr)

    def test_png(self):
        self.convert_both_ways(self.rgb, os.path.join(self.dir.name, "rgb.png"), [])

    def test_bmp_keeps_the_rows(self):
        out = os.path.join(self.dir.name, "rgb-out.bmp")
        r = run(["convert", self.rgb, out, "--max-pixels", "0"], True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            f.seek(10)
            offset = struct.unpack("<I", f.read(4))[0]
        self.assertEqual(os.path.getsize(out) - offset, os.path.getsize(self.rgb) - 54)
        # The same rows as the input's, read a chunk at a time.
        with open(out, "rb") as a, open(self.rgb, "rb") as b:
            a.seek(offset)
            b.seek(54)
            for chunk in iter(lambda: b.read(1 << 20), b""):
                self.assertEqual(a.read(len(chunk)), chunk)
        os.remove(out)
        self.convert_both_ways(self.rgb, out, ["--depth", "32"])

    def test_rle(self):
        self.convert_both_ways(self.grey, os.path.join(self.dir.name, "grey.rle"), ["--format", "rle"])


class CutShortWhileRead(unittest.TestCase):
    def test_no_output_is_left(self):
        with tempfile.TemporaryDirectory(prefix="bmpf-streaming-") as d:
            source = os.path.join(d, "in.bmp")
            write_bitmap(source, 4000, 8000, 24, cycled_rows(4000, 24, 31))  # 96 MB
            out = os.path.join(d, "out.png")
            p = subprocess.Popen(command("convert", source, out), stderr=subprocess.PIPE, text=True)
            # Stopped once its temporary output has bytes, the file is cut
            # to half its rows; the conversion then goes on.
            deadline = time.monotonic() + 60
            while not any(os.path.getsize(t) > 0 for t in glob.glob(out + ".part-*")):
                self.assertIsNone(p.poll(), "the conversion ended before it could be stopped")
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.002)
            os.kill(p.pid, signal.SIGSTOP)
            os.truncate(source, 54 + 12000 * 4000)
            os.kill(p.pid, signal.SIGCONT)
            _, err = p.communicate(timeout=120)
            self.assertEqual(p.returncode, 1, err)
            self.assertEqual(err.strip(), f"bmpf: {source}: the file was cut short while it was read "
                                          f"(96000054 bytes, now 48000054)")
            self.assertEqual(sorted(os.listdir(d)), ["in.bmp"], "neither the output nor its temporary file")


class PastWhatABitmapFileHolds(unittest.TestCase):
    def test_refused_before_anything_is_written(self):
        # A sparse 1.8 GB 24-bit source: its 32-bit bitmap would pass the 2 GiB
        # a bitmap file may hold here, where the write would fail half-way.
        with tempfile.TemporaryDirectory(prefix="bmpf-streaming-") as d:
            source = os.path.join(d, "in.bmp")
            w, h = 30000, 20000
            stride = w * 3
            with open(source, "wb") as f:
                f.write(file_header(54 + stride * h, 54))
                f.write(info_header(w, h, 24, 0, stride * h, 2835))
                f.truncate(54 + stride * h)
            out = os.path.join(d, "out.bmp")
            run = bmpf("convert", source, out, "--depth", "32", "--max-pixels", "0", timeout=60)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertEqual(run.stderr, f"bmpf: {out}: a bitmap of 30000 x 20000 at 32 bits takes 2400000000 "
                                         "bytes of rows, past the 2 GiB a bitmap file may hold here; give a "
                                         "smaller --depth, or PNG\n")
            self.assertEqual(sorted(os.listdir(d)), ["in.bmp"], "neither the output nor its temporary file")


def add_options(parser):
    """Whether conversions may run under the address-space limit."""
    parser.add_argument("--address-limit", type=int, default=1,
                        help="0: run no conversion under an address-space limit (a sanitizer build)")


def main():
    global ARGS
    ARGS, argv = parse_args(add_options)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
