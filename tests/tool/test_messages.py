"""bmpf's messages say what is true: usage errors, depth refusals, what
info tells of a file, the words of an interrupt, a terminal as binary
output. Run with Debian's python3 (it has Pillow)."""
import glob
import json
import os
import re
import signal
import pty
import struct
import subprocess
import tempfile
import time
import tty
import unittest

from PIL import Image

from bmpf_support import (bitmap_file, bmpf, colour_masks, command, icon_directory, icon_entry, info_header,
                          parse_args, row_size)

ARGS = None


def write_bitmap(path, width, height, bits, compression=0, masks=(), rows=None):
    """A bitmap of a 40-byte header, its colour masks after it (bit fields)
    and `rows` of its `height` rows of pixels (all of them when None)."""
    stride = row_size(width, bits)
    palette = bytes(4 << bits) if bits <= 8 else b""
    pixels = bytes((i * 37) & 0xFF for i in range(stride * (height if rows is None else rows)))
    info = info_header(width, height, bits, compression, stride * height)
    with open(path, "wb") as f:
        f.write(bitmap_file(info, colour_masks(masks) + palette, pixels))


def patterned_bitmap(width, height, bits, top_down=False, compression=0, masks=()):
    """A bitmap of a 40-byte header, `masks` after it and, at 8 bits or
    fewer, a palette of no black entry; no pixel byte is 0, so that a row of
    zero bytes shows. Returns its bytes and where its pixel rows start."""
    stride = row_size(width, bits)
    entries = range(1 << bits) if bits <= 8 else ()
    palette = b"".join(bytes(((i * 3 + 1) & 0xFF, (i * 5 + 2) & 0xFF, (i * 7 + 3) & 0xFF, 0)) for i in entries)
    offset = 14 + 40 + 4 * len(masks) + len(palette)
    pixels = bytes((y * 31 + x * 7) % 255 + 1 for y in range(height) for x in range(stride))
    info = info_header(width, -height if top_down else height, bits, compression, len(pixels))
    return bitmap_file(info, colour_masks(masks) + palette, pixels), offset


def patterned_icon(size, bits):
    """A one-page icon of `bits` colour rows as patterned_bitmap's, and its
    mask rows of a pattern that leaves some pixels shown. Returns its bytes
    and where the colour rows and the mask rows start."""
    bitmap, offset = patterned_bitmap(size, size, bits)
    info = info_header(size, 2 * size, bits)
    mask_stride = row_size(size, 1)
    mask = bytes((0x0F << (y % 5)) & 0xFF if i == 0 else 0 for y in range(size) for i in range(mask_stride))
    body = info + bitmap[54:] + mask
    head = icon_directory(1) + icon_entry(size, size, len(body), 22, bits=bits)
    colours = 22 + offset - 14
    return head + body, colours, colours + len(bitmap) - offset


def app_copy(folder):
    """A copy of the sample app.ico in `folder`, for an edit."""
    path = os.path.join(folder, "app.ico")
    with open(os.path.join(ARGS.samples, "app.ico"), "rb") as f, open(path, "wb") as out:
        out.write(f.read())
    return path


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

    def test_usage_errors_show_control_characters_escaped(self):
        # A word echoed back from the command line cannot drive the terminal.
        cases = [
            (["--bogus\x1b[2J", "info"], "bmpf: unknown option '--bogus\\x1b[2J' (try 'bmpf --help')"),
            (["help", "in\x1b]0;x\x07fo"], "bmpf help: no command 'in\\x1b]0;x\\x07fo'"),
            (["delete-page", "a.ico", "\x1b[31m"], "bmpf delete-page: the page must be a number, not '\\x1b[31m'"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertNotIn("\x1b", run.stderr)

    def test_every_value_option_takes_name_equals_value(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255), (200, 0, 0, 128)])
            app = os.path.join(ARGS.samples, "app.ico")
            j = lambda name: os.path.join(d, name)
            info = lambda path: json.loads(bmpf("info", "--json", path).stdout)[0]
            first = lambda path: info(path)["pages"][0]
            cases = [
                (["convert", app, j("p.png"), "--page=3"], lambda: first(j("p.png"))["width"] == 48),
                (["convert", png, j("d.bmp"), "--format=rle", "--depth=24"], lambda: first(j("d.bmp"))["bitsPerPixel"] == 24),
                (["convert", png, j("a.ico"), "--alpha-threshold=100"], lambda: first(j("a.ico"))["bitsPerPixel"] == 32),
                (["convert", png, app_copy(d), "--insert", "--page=1", "--in-page=1"],
                 lambda: info(j("app.ico"))["pageCount"] == 4),
                (["convert", png, j("h.cur"), "--hotspot=1,0"], lambda: first(j("h.cur"))["hotSpot"] == {"x": 1, "y": 0}),
                (["icon", j("s.ico"), png, "--sizes=16,32", "--depth=32", "--png=all"],
                 lambda: [p["storedAs"] for p in info(j("s.ico"))["pages"]] == ["png", "png"]),
                (["extract", app, j("pages"), "--size=32"], lambda: os.listdir(j("pages")) == ["app-2-32x32.png"]),
                (["--max-pixels=3", "convert", png, j("m.png")], lambda: not os.path.exists(j("m.png"))),
            ]
            for args, check in cases:
                with self.subTest(args=args):
                    run = bmpf(*args)
                    self.assertEqual(run.returncode, 1 if args[0] == "--max-pixels=3" else 0, run.stderr)
                    self.assertTrue(check())
            self.assertIn("over the limit of 3 pixels", bmpf("--max-pixels=3", "convert", png, j("m.png")).stderr)
            # After -- an argument is a file, '=' and all; flags take no value.
            write_png(j("--page=2.png"), (3, 1), [(1, 2, 3, 255)])
            run = bmpf("convert", "--", "--page=2.png", "odd.bmp", cwd=d)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(first(j("odd.bmp"))["width"], 3)
            run = bmpf("info", "--json=1", png)
            self.assertEqual(run.returncode, 2)
            self.assertIn("--json takes no value", run.stderr)

    def test_a_name_of_no_format_lists_dib(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255)])
            run = bmpf("convert", png, os.path.join(d, "out.xyz"))
            self.assertEqual(run.returncode, 1)
            self.assertIn("(end the name in .png, .bmp, .dib, .rle, .ico or .cur, or give --format)", run.stderr)


class DepthTest(unittest.TestCase):
    def test_rle_writes_every_depth_it_promises(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            # Two colours that every depth holds exactly (5-5-5 included).
            write_png(png, (8, 4), [(255, 0, 0, 255), (0, 255, 255, 255), (0, 255, 255, 255)])
            want = list(Image.open(png).convert("RGB").getdata())
            cases = {1: "Windows bitmap (6), 8 x 4, 1 bit, compression none",
                     4: "Windows RLE bitmap (84), 8 x 4, 4 bits, compression RLE4",
                     8: "Windows RLE bitmap (84), 8 x 4, 8 bits, compression RLE8",
                     16: "Windows bitmap (6), 8 x 4, 16 bits, compression none",
                     24: "Windows bitmap (6), 8 x 4, 24 bits, compression none",
                     32: "Windows bitmap (6), 8 x 4, 32 bits, compression none"}
            for depth, words in cases.items():
                with self.subTest(depth=depth):
                    out = os.path.join(d, f"out-{depth}.rle")
                    run = bmpf("convert", png, out, "--depth", str(depth))
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertIn(words, bmpf("info", out).stdout)
                    self.assertEqual(list(Image.open(out).convert("RGB").getdata()), want)

    def test_a_refused_depth_names_the_depths_taken(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255)])
            cases = [("os2", "16", "os2 takes depth 1, 4, 8 or 24, not 16"),
                     ("os2v2", "32", "os2v2 takes depth 1, 4, 8 or 24, not 32"),
                     ("rle", "2", "rle takes depth 1, 4, 8, 16, 24 or 32, not 2"),
                     ("bmp", "12", "bmp takes depth 1, 4, 8, 16, 24 or 32, not 12"),
                     ("ico", "16", "ico takes depth 1, 4, 8, 24 or 32, not 16"),
                     ("cur", "2", "cur takes depth 1, 4, 8, 24 or 32, not 2")]
            for word, depth, words in cases:
                with self.subTest(format=word, depth=depth):
                    run = bmpf("convert", png, os.path.join(d, "out"), "--format", word, "--depth", depth)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertEqual(run.stderr, f"bmpf convert: {words} (try 'bmpf convert --help')\n")
            run = bmpf("icon", os.path.join(d, "out.ico"), png, "--depth", "16")
            self.assertEqual(run.returncode, 2)
            self.assertIn("icons and cursors take depth 1, 4, 8, 24 or 32, not 16", run.stderr)


class InfoTest(unittest.TestCase):
    def test_bit_field_bitmaps_are_named_by_their_compression(self):
        with tempfile.TemporaryDirectory() as d:
            masks = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
            # The module answers 6 for bit fields and 84 (RLE) for alpha bit
            # fields, whose alpha (the pixels' fourth bytes vary) bmpf reads.
            cases = [(3, masks[:3], "Windows bitmap, bit fields (6)", ""),
                     (6, masks, "Windows bitmap, alpha bit fields (84)", ", alpha")]
            for compression, fields, name, alpha in cases:
                with self.subTest(compression=compression):
                    path = os.path.join(d, f"c{compression}.bmp")
                    write_bitmap(path, 4, 3, 32, compression, fields)
                    run = bmpf("info", path)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout, f"{path}: {name}, 4 x 3, 32 bits, compression bit fields{alpha}, "
                                                 "bottom row first\n")

    def test_json_names_the_orders_beside_their_numbers(self):
        cases = {"stripes-8.bmp": (2, "bottom row first", 0, "RGB"),
                 "stripes-topdown-8.bmp": (0, "top row first", 0, "RGB"),
                 "gradient-24.bmp": (2, "bottom row first", 1, "BGR")}
        for name, want in cases.items():
            with self.subTest(file=name):
                page = json.loads(bmpf("info", "--json", os.path.join(ARGS.samples, name)).stdout)[0]["pages"][0]
                self.assertEqual((page["rowOrder"], page["rowOrderName"], page["colorOrder"], page["colorOrderName"]),
                                 want)

    def test_json_of_a_png_stored_page_has_format_compression_and_size(self):
        with tempfile.TemporaryDirectory() as d:
            png, ico, cur = (os.path.join(d, n) for n in ("in.png", "png.ico", "png.cur"))
            write_png(png, (24, 24), [(9, 99, 199, 128), (1, 2, 3, 255)])
            for out, extra, format in ((ico, [], 91), (cur, ["--cursor"], 92)):
                with self.subTest(format=format):
                    self.assertEqual(bmpf("icon", out, png, "--png", "all", *extra).returncode, 0)
                    with open(out, "rb") as f:
                        size = struct.unpack_from("<I", f.read(22), 6 + 8)[0]
                    page = json.loads(bmpf("info", "--json", out).stdout)[0]["pages"][0]
                    self.assertEqual(page["storedAs"], "png")
                    self.assertEqual((page["format"], page["compression"], page["imageSize"]), (format, "PNG", size))

    def test_data_that_ends_early_is_told_as_convert_warns(self):
        with tempfile.TemporaryDirectory() as d:
            def cut(name, keep):
                with open(os.path.join(ARGS.samples, name), "rb") as f:
                    data = f.read()
                path = os.path.join(d, name)
                with open(path, "wb") as f:
                    f.write(data[:keep if keep > 0 else len(data) + keep])
                return path
            stored = os.path.join(d, "stored.bmp")
            write_bitmap(stored, 4, 10, 24, rows=3)
            # (file, page, the words, or None where the oracle is convert's warning)
            cases = [(stored, 1, "the pixel data ends early: 7 of 10 rows are missing"),
                     (cut("bands-rle8.bmp", 1300), 1, None),
                     (cut("app.ico", -1000), 3, None),
                     (cut("pointer.cur", -40), 1, None)]
            for path, page, words in cases:
                with self.subTest(file=os.path.basename(path)):
                    warned = bmpf("convert", path, os.path.join(d, "out.png"), "--page", str(page)).stderr
                    self.assertRegex(warned, r"warning: .*ends early: \d+ of \d+ rows are missing \(loaded blank\)")
                    said = warned.split("warning: ", 1)[1].removeprefix(f"page {page}: ").removesuffix(" (loaded blank)\n")
                    if words:
                        self.assertEqual(said, words)
                    run = bmpf("info", path)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    line = [l for l in run.stdout.splitlines() if "rows are missing" in l]
                    self.assertEqual(len(line), 1, run.stdout)
                    self.assertTrue(line[0].endswith("; " + said), line[0])
                    run = bmpf("info", "--json", path)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    entry = json.loads(run.stdout)[0]["pages"][page - 1]
                    missing, rows = map(int, said.split("ends early: ")[1].split(" rows")[0].split(" of "))
                    self.assertEqual((entry["missingRows"], entry["rows"], entry["warning"]), (missing, rows, said))
            whole = json.loads(bmpf("info", "--json", os.path.join(ARGS.samples, "app.ico")).stdout)[0]
            self.assertFalse([p for p in whole["pages"] if "missingRows" in p], "a whole file lacks no row")

    def test_rows_a_file_lacks_come_out_blank(self):
        # Each file is cut inside a stored row (all of that row but a byte);
        # what converts must be the whole file with every byte from that row
        # on set to 0: the rows held unchanged, the missing ones (the partly
        # read one too) palette index 0 or black, an icon's missing mask rows
        # opaque.
        def stored_rows(bits, top_down=False, compression=0, masks=()):
            """An 8 x 10 bitmap, where its seventh stored row starts, and
            the bytes of that row but one."""
            data, offset = patterned_bitmap(8, 10, bits, top_down, compression, masks)
            stride = (8 * bits + 31) // 32 * 4
            return data, offset + 6 * stride, stride - 1
        icon8, _, mask8 = patterned_icon(8, 8)
        icon24, colours24, _ = patterned_icon(8, 24)
        cases = {
            "24 bits, bottom row first": stored_rows(24),
            "8 bits, bottom row first": stored_rows(8),
            "1 bit, top row first": stored_rows(1, top_down=True),
            "16 bits 5-6-5, top row first": stored_rows(16, True, 3, (0xF800, 0x07E0, 0x001F)),
            "32 bits, fourth byte alpha": stored_rows(32),
            "16 bits 4-4-4-4 alpha, bmpf's own decoder": stored_rows(16, False, 6, (0x0F00, 0x00F0, 0x000F, 0xF000)),
            "icon page, mask rows missing": (icon8, mask8 + 5 * 4, 3),
            "icon page, colour rows missing": (icon24, colours24 + 3 * 24, 23),
        }
        with tempfile.TemporaryDirectory() as d:
            def converted(name, data):
                path = os.path.join(d, name)
                with open(path, "wb") as f:
                    f.write(data)
                run = bmpf("convert", path, path + ".png")
                self.assertEqual(run.returncode, 0, run.stderr)
                with Image.open(path + ".png") as image:
                    return list(image.convert("RGBA").getdata())
            for what, (data, missing_from, partial) in cases.items():
                with self.subTest(what):
                    name = "icon.ico" if what.startswith("icon") else "in.bmp"
                    cut = converted("cut-" + name, data[:missing_from + partial])
                    blanked = converted("blank-" + name, data[:missing_from] + bytes(len(data) - missing_from))
                    self.assertNotEqual(blanked, converted(name, data), "the missing rows show")
                    self.assertEqual(cut, blanked)

class FailureTest(unittest.TestCase):
    def test_an_icon_of_no_readable_page_is_named_once(self):
        # Two entries whose pages are 40 bytes of no header.
        head = icon_directory(2) + icon_entry(16, 16, 40, 38, bits=32) + icon_entry(32, 32, 40, 78, bits=32)
        with tempfile.TemporaryDirectory() as d:
            ico = os.path.join(d, "bad.ico")
            with open(ico, "wb") as f:
                f.write(head + b"\x07" * 80)
            for args in (["convert", ico, os.path.join(d, "out.png")], ["convert", ico, "-o", os.path.join(d, "o")]):
                with self.subTest(args=args[2:]):
                    run = bmpf(*args)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertIn(f"bmpf: {ico}: page 1: ", run.stderr)
                    self.assertEqual(run.stderr.count(ico), 1, run.stderr)


    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_write_that_fails_names_the_output(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (16, 16), [(1, 2, 3, 255)])
            for args in (["convert", png, "/dev/full", "--format", "bmp"], ["sheet", png, "/dev/full"],
                         ["icon", "/dev/full", png], ["icon", "/dev/full", png, "--sizes", "16,32"]):
                with self.subTest(args=args):
                    run = bmpf(*args)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertRegex(run.stderr, r"(?m)^bmpf: /dev/full: cannot write: ", run.stderr)

class InterruptTest(unittest.TestCase):
    def test_an_interrupted_batch_says_how_far_it_got(self):
        with tempfile.TemporaryDirectory() as d:
            big = os.path.join(d, "big.png")
            Image.effect_noise((2000, 1500), 80).convert("RGB").save(big)
            junk = os.path.join(d, "a-junk.bmp")
            with open(junk, "wb") as f:
                f.write(b"not a bitmap")
            inputs = [junk]
            for i in range(30):
                inputs.append(os.path.join(d, f"in{i:02}.png"))
                os.link(big, inputs[-1])
            out = os.path.join(d, "out")
            process = subprocess.Popen(command("convert", *inputs, "-o", out, "--format", "bmp", "-j", "1"),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            # Interrupted once two outputs are in place (the deadline only ends a hung run).
            deadline = time.time() + 60
            while len(glob.glob(os.path.join(out, "*.bmp"))) < 2 and time.time() < deadline:
                time.sleep(0.005)
            process.send_signal(signal.SIGINT)
            _, err = process.communicate(timeout=60)
            self.assertEqual(process.returncode, 130, err)
            lines = [line for line in err.splitlines() if "interrupted" in line]
            self.assertEqual(len(lines), 1, err)
            m = re.fullmatch(r"bmpf: interrupted: (\d+) of 31 converted into (.*), 1 failed", lines[0])
            self.assertTrue(m, lines[0])
            self.assertEqual(m.group(2), out)
            self.assertFalse(err.startswith("\n"), "no blank line when standard error is not a terminal")
            # An output put in place just before the interrupt may not be counted yet.
            done = len(glob.glob(os.path.join(out, "*.bmp")))
            self.assertIn(done - int(m.group(1)), (0, 1), err)
            self.assertGreaterEqual(done, 2)


class TerminalTest(unittest.TestCase):
    def on_terminal(self, *args):
        """Runs bmpf with standard output a terminal; its status, standard
        error, and the bytes it wrote to the terminal."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        try:
            run = subprocess.run(command(*args), stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE,
                                 text=True)
            os.set_blocking(master, False)
            try:
                written = os.read(master, 65536)
            except BlockingIOError:
                written = b""
            return run.returncode, run.stderr, written
        finally:
            os.close(slave)
            os.close(master)

    def test_binary_output_to_a_terminal_is_refused_without_force(self):
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "in.png")
            write_png(png, (2, 2), [(1, 2, 3, 255)])
            refusal = "bmpf: standard output: is a terminal; binary output refused (redirect it, or give --force)\n"
            for args in (["convert", png, "-"], ["convert", png, "-", "--format", "bmp"], ["icon", "-", png],
                         ["sheet", png, "-"]):
                with self.subTest(args=args):
                    self.assertEqual(self.on_terminal(*args), (1, refusal, b""))
            status, err, written = self.on_terminal("convert", png, "-", "--force")
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(written[:8], b"\x89PNG\r\n\x1a\n")


def add_options(parser):
    """The generated samples."""
    parser.add_argument("--samples", required=True)


if __name__ == "__main__":
    ARGS, argv = parse_args(add_options)
    unittest.main(argv=argv)
