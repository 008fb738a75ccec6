"""bmpf end to end on generated files: info (text and JSON), sheet, extract,
exit statuses. Run with Debian's python3 (it has Pillow)."""
import json
import os
import re
import subprocess
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, icon_directory, icon_entry, parse_args

ARGS = None


def sample(name):
    return os.path.join(ARGS.samples, name)


def fltinfo_lines(path):
    """What the module's fltInfo answers, page by page, through info_dump."""
    out = subprocess.run([ARGS.info_dump, path], capture_output=True, text=True, check=True).stdout
    pages = {}
    for line in out.splitlines():
        m = re.search(r"page (\d+): result 1 format (\d+) size (\d+)x(\d+) bits (\d+) image (-?\d+) "
                      r"compression '([^']*)' order (\d+)/(\d+) page (-?\d+)/(-?\d+) res (-?\d+) (-?\d+)", line)
        if m:
            pages[int(m.group(1))] = dict(format=int(m.group(2)), width=int(m.group(3)), height=int(m.group(4)),
                                          bitsPerPixel=int(m.group(5)), imageSize=int(m.group(6)),
                                          rowOrder=int(m.group(8)), colorOrder=int(m.group(9)))
    return pages


class InfoTest(unittest.TestCase):
    def test_json_matches_the_module(self):
        files = sorted(os.listdir(ARGS.samples))
        run = bmpf("info", "--json", *[sample(f) for f in files])
        self.assertEqual(run.returncode, 0, run.stderr)
        objects = json.loads(run.stdout)
        self.assertEqual([o["file"] for o in objects], [sample(f) for f in files])
        for obj in objects:
            with self.subTest(file=obj["file"]):
                want = fltinfo_lines(obj["file"])
                pages = obj.get("pages")
                if pages is None:
                    got = {k: obj[k] for k in want[1]}
                    self.assertEqual(got, want[1])
                    continue
                self.assertEqual(obj["pageCount"], len(pages))
                for page in pages:
                    self.assertIn(page["page"], want)
                    self.assertEqual({k: page[k] for k in want[page["page"]]}, want[page["page"]])

    def test_text_names_every_page(self):
        run = bmpf("info", sample("app.ico"))
        self.assertEqual(run.returncode, 0)
        self.assertIn("Windows icon (91), 3 pages", run.stdout)
        self.assertIn("page 3: 48 x 48, 24 bits", run.stdout)

    def test_bad_files_and_usage(self):
        with tempfile.TemporaryDirectory() as d:
            junk = os.path.join(d, "junk.bmp")
            with open(junk, "wb") as f:
                f.write(b"not a bitmap at all")
            run = bmpf("info", sample("app.ico"), junk)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr.strip().splitlines(), [f"bmpf: {junk}: not a bitmap, icon or cursor file; bmpf reads PNG, BMP/DIB, ICO and CUR files (code 0)"])
            self.assertIn("app.ico", run.stdout, "the good file is still shown")
        self.assertEqual(bmpf("info").returncode, 2)
        self.assertEqual(bmpf("info", "--bogus", sample("app.ico")).returncode, 2)
        self.assertEqual(bmpf("nosuchcommand").returncode, 2)
        for command in ("info", "convert", "extract", "sheet", "icon"):
            with self.subTest(command=command):
                run = bmpf(command, "--help")
                self.assertEqual(run.returncode, 0)
                self.assertIn("example", run.stdout)


class SheetAndExtractTest(unittest.TestCase):
    def test_sheet_of_one_bitmap_has_the_layout_size(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "sheet.png")
            run = bmpf("sheet", sample("gradient-24.bmp"), out)
            self.assertEqual(run.returncode, 0, run.stderr)
            # 12 margin + max(96 image, 130 label "96x64 24bit") + 12; 12 + 64 + 6 gap + 14 label + 12.
            self.assertEqual(Image.open(out).size, (154, 108))

    def test_sheet_of_an_icon_holds_every_page(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "sheet.png")
            self.assertEqual(bmpf("sheet", sample("app.ico"), out).returncode, 0)
            width, height = Image.open(out).size
            self.assertGreater(width, 16 + 32 + 48 + 4 * 12)
            self.assertGreater(height, 48 + 14)

    def test_extract_writes_each_page(self):
        with tempfile.TemporaryDirectory() as d:
            run = bmpf("extract", sample("app.ico"), d)
            self.assertEqual(run.returncode, 0, run.stderr)
            sizes = sorted(Image.open(os.path.join(d, f)).size for f in os.listdir(d))
            self.assertEqual(sizes, [(16, 16), (32, 32), (48, 48)])
            corner = Image.open(os.path.join(d, "app-3-48x48.png")).convert("RGBA").getpixel((0, 0))
            self.assertEqual(corner[3], 0, "the mask's transparent corner")


def icon_with_png_page(path):
    """An icon of two pages: page 1 the 16 x 16 bitmap of app.ico, page 2 a
    20 x 10 PNG stream with a transparent half. Returns the PNG's pixels."""
    import io
    import struct
    png_image = Image.new("RGBA", (20, 10), (10, 200, 30, 255))
    for x in range(10):
        for y in range(10):
            png_image.putpixel((x, y), (0, 0, 0, 0))
    buf = io.BytesIO()
    png_image.save(buf, "PNG")
    png = buf.getvalue()
    with open(sample("app.ico"), "rb") as f:
        app = f.read()
    size, offset = struct.unpack_from("<II", app, 6 + 8)
    bitmap = app[offset:offset + size]
    first = 6 + 2 * 16
    with open(path, "wb") as f:
        f.write(icon_directory(2))
        f.write(icon_entry(16, 16, len(bitmap), first, bits=8))
        f.write(icon_entry(20, 10, len(png), first + len(bitmap), bits=32))
        f.write(bitmap + png)
    return list(png_image.getdata())


class PngPageTest(unittest.TestCase):
    def test_png_stored_pages_are_shown_and_exported(self):
        with tempfile.TemporaryDirectory() as d:
            icon = os.path.join(d, "mixed.ico")
            want = icon_with_png_page(icon)
            run = bmpf("info", icon)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("page 2: 20 x 10, PNG-stored, 32 bits", run.stdout)
            pages = json.loads(bmpf("info", "--json", icon).stdout)[0]["pages"]
            self.assertEqual([p["storedAs"] for p in pages], ["bitmap", "png"])
            out = os.path.join(d, "page2.png")
            self.assertEqual(bmpf("convert", icon, out, "--page", "2").returncode, 0)
            self.assertEqual(list(Image.open(out).convert("RGBA").getdata()), want)
            pages_dir = os.path.join(d, "pages")
            self.assertEqual(bmpf("extract", icon, pages_dir).returncode, 0)
            self.assertEqual(sorted(os.listdir(pages_dir)), ["mixed-1-16x16.png", "mixed-2-20x10.png"])
            self.assertEqual(bmpf("sheet", icon, os.path.join(d, "sheet.png")).returncode, 0)


def write_png(path, size, colours):
    """A PNG of vertical stripes in the given colours, its left column transparent."""
    image = Image.new("RGBA", size)
    for x in range(size[0]):
        for y in range(size[1]):
            image.putpixel((x, y), (0, 0, 0, 0) if x == 0 else colours[x % len(colours)])
    image.save(path)


class IconTest(unittest.TestCase):
    def test_icon_of_several_pngs_at_their_own_depths(self):
        with tempfile.TemporaryDirectory() as d:
            inputs = []
            for n, size in enumerate([(16, 16), (32, 24), (48, 48)]):
                inputs.append(os.path.join(d, f"in{n}.png"))
                write_png(inputs[-1], size, [(255, 0, 0, 255), (0, 0, 255, 255), (9, 99, 199, 255)])
            out = os.path.join(d, "app.ico")
            run = bmpf("icon", out, *inputs, "--depth", "4,8,24")
            self.assertEqual(run.returncode, 0, run.stderr)
            info = json.loads(bmpf("info", "--json", out).stdout)[0]
            self.assertEqual(info["format"], 91)
            self.assertEqual([(p["width"], p["height"], p["bitsPerPixel"]) for p in info["pages"]],
                             [(16, 16, 4), (32, 24, 8), (48, 48, 24)])
            listing = subprocess.run(["icotool", "-l", out], capture_output=True, text=True, check=True).stdout
            self.assertEqual(len(listing.strip().splitlines()), 3)
            self.assertIn("--width=32 --height=24 --bit-depth=8", listing)
            page = Image.open(out)
            page.size = (48, 48)
            self.assertEqual(page.convert("RGBA").getpixel((0, 5))[3], 0, "the transparent column is masked")

    def test_cursor_default_depths_and_refusals(self):
        with tempfile.TemporaryDirectory() as d:
            two = os.path.join(d, "two.png")
            write_png(two, (8, 8), [(255, 255, 255, 255)])
            out = os.path.join(d, "arrow.cur")
            run = bmpf("icon", out, two, "--cursor")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("page 1: 8 x 8, 1 bit,", run.stdout, "two colours fit 1 bit")
            self.assertIn("Windows cursor (92)", bmpf("info", out).stdout)
            big = os.path.join(d, "big.png")
            write_png(big, (257, 4), [(1, 2, 3, 255)])
            failed = os.path.join(d, "failed.ico")
            run = bmpf("icon", failed, two, big)
            self.assertEqual(run.returncode, 1)
            self.assertIn("256 x 256", run.stderr)
            self.assertEqual(os.listdir(d).count("failed.ico"), 0, "no output for a failed build")
            self.assertFalse([f for f in os.listdir(d) if ".part-" in f], "no temporary file left")
            self.assertEqual(bmpf("icon", out, two, "--depth", "16").returncode, 2)
            self.assertEqual(bmpf("icon", out, two, two, "--depth", "1,4,8", "--force").returncode, 2)

    def test_a_cursor_page_takes_the_hot_spot_its_name_carries(self):
        with tempfile.TemporaryDirectory() as d:
            pages = os.path.join(d, "pages")
            self.assertEqual(bmpf("extract", sample("pointer.cur"), pages).returncode, 0)
            page = os.path.join(pages, "pointer-1-32x32-hotspot3,5.png")
            plain = os.path.join(d, "plain.png")
            write_png(plain, (8, 8), [(1, 2, 3, 255)])
            cases = [(["convert", page, "{out}"], [{"x": 3, "y": 5}]),
                     (["convert", page, "{out}", "--hotspot", "1,2"], [{"x": 1, "y": 2}]),
                     (["icon", "{out}", page, plain, "--cursor"], [{"x": 3, "y": 5}, {"x": 0, "y": 0}]),
                     (["icon", "{out}", page, "--cursor", "--hotspot", "4,4"], [{"x": 4, "y": 4}])]
            for n, (args, want) in enumerate(cases):
                with self.subTest(args=args):
                    out = os.path.join(d, f"out{n}.cur")
                    run = bmpf(*[out if a == "{out}" else a for a in args])
                    self.assertEqual(run.returncode, 0, run.stderr)
                    got = [p["hotSpot"] for p in json.loads(bmpf("info", "--json", out).stdout)[0]["pages"]]
                    self.assertEqual(got, want)


class BatchConvertTest(unittest.TestCase):
    def test_good_files_convert_bad_ones_are_reported(self):
        with tempfile.TemporaryDirectory() as d:
            junk = os.path.join(d, "junk.bmp")
            with open(junk, "wb") as f:
                f.write(b"BM" + bytes(10))
            names = ["gradient-24.bmp", "bands-rle8.bmp", "os2-8.bmp", "app.ico"]
            out = os.path.join(d, "out")  # made by the command
            run = bmpf("convert", *[sample(n) for n in names], junk, "-o", out, "-j", "3")
            self.assertEqual(run.returncode, 1)
            self.assertIn("converted 4, failed 1", run.stdout)
            self.assertEqual([line for line in run.stderr.splitlines() if line.startswith("bmpf:")],
                             [f"bmpf: {junk}: not a bitmap, icon or cursor file; bmpf reads PNG, BMP/DIB, ICO and CUR files (code 0)",
                              f"bmpf: {out}: converted the largest page of 1 input of several pages; 2 other pages left"
                              " out (--page N, or --page all for every page)"])
            self.assertEqual(sorted(os.listdir(out)), sorted(n.rsplit(".", 1)[0] + ".png" for n in names))
            self.assertEqual(Image.open(os.path.join(out, "gradient-24.png")).size, (96, 64))

    def test_resolution_survives_conversion(self):
        with tempfile.TemporaryDirectory() as d:
            png, bmp = os.path.join(d, "g.png"), os.path.join(d, "g.bmp")
            self.assertEqual(bmpf("convert", sample("gradient-24.bmp"), png).returncode, 0)
            self.assertAlmostEqual(Image.open(png).info["dpi"][0], 72, places=1)
            self.assertEqual(bmpf("convert", png, bmp).returncode, 0)
            self.assertIn("72 x 72 dpi", bmpf("info", bmp).stdout)

    def test_batch_into_a_module_format(self):
        with tempfile.TemporaryDirectory() as d:
            run = bmpf("convert", sample("stripes-8.bmp"), sample("gradient-24.bmp"), "-o", d, "--format", "rle")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("RLE8", bmpf("info", os.path.join(d, "stripes-8.bmp")).stdout)


def add_options(parser):
    """The generated samples, and the program that prints fltInfo's answers."""
    parser.add_argument("--samples", required=True)
    parser.add_argument("--info-dump", required=True)


if __name__ == "__main__":
    ARGS, argv = parse_args(add_options)
    unittest.main(argv=argv)
