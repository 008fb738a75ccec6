"""bmpf check on icons and cursors: each kind of problem from a small file
that has it (made by bmpf, then one directory field or byte changed), a
file without problems, the page Chromium shows, JSON, and exit statuses.
Run with Debian's python3 (it has Pillow)."""
import json
import os
import struct
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, parse_args

ENTRY = 16  # bytes of a directory entry, after the 6-byte header


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.logo = self.path("logo.png")
        im = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
        for y in range(256):
            for x in range(256):
                if (x - 128) ** 2 + (y - 128) ** 2 < 110 ** 2:
                    im.putpixel((x, y), (x, y, 200, 255 if x < 200 else 128))
        im.save(self.logo)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def icon(self, name, *options, inputs=None):
        out = self.path(name)
        run = bmpf("icon", out, *(inputs or [self.logo]), *options)
        self.assertEqual(run.returncode, 0, run.stderr)
        return out

    def patch(self, path, name, change):
        """A copy of the file at `path` as `name`, its bytes passed through change(bytearray)."""
        with open(path, "rb") as f:
            data = bytearray(f.read())
        change(data)
        out = self.path(name)
        with open(out, "wb") as f:
            f.write(data)
        return out

    def check(self, path, *options):
        run = bmpf("check", path, *options, "--json")
        report = json.loads(run.stdout)[0]
        return run.returncode, report

    def kinds(self, report):
        return [(p["kind"], p["page"]) for p in report["problems"]]

    def test_a_file_without_problems(self):
        good = self.icon("good.ico", "--preset", "windows")
        status, report = self.check(good, "--for", "windows")
        self.assertEqual((status, report["problems"]), (0, []))
        self.assertEqual(report["chromiumPage"], 14)  # the 256 page, listed last
        text = bmpf("check", good, "--for", "windows")
        self.assertEqual(text.stdout.splitlines(),
                         [f"{good}: no problems found", f"{good}: Chromium shows page 14 (256 x 256, 32 bits)"])

    def test_each_problem_from_a_file_that_has_it(self):
        base = self.icon("base.ico", "--sizes", "16,32,48,256")

        def entry(page, fmt, at, value):
            return lambda d: struct.pack_into(fmt, d, 6 + ENTRY * (page - 1) + at, value)

        with open(base, "rb") as f:
            first_offset = struct.unpack_from("<I", f.read(), 6 + 12)[0]
        cases = [  # (name, file, options, the problems wanted)
            ("missing sizes", self.icon("two.ico", "--sizes", "16,32"), [], [("missing-size", 0)]),
            ("missing for a platform", base, ["--for", "windows"], [("missing-size", 0)]),
            ("a single page", self.icon("one.ico", "--sizes", "32"), [], [("missing-size", 0), ("single-page", 0)]),
            ("256 as a bitmap", self.icon("bmp256.ico", "--sizes", "16,32,48,256", "--png", "none"), [],
             [("large-bitmap", 4)]),
            ("PNG below 256", self.icon("allpng.ico", "--sizes", "16,32,48,256", "--png", "all"), [],
             [("small-png", 1), ("small-png", 2), ("small-png", 3)]),
            # A 33 x 32 entry: no 32 x 32 page is left either.
            ("entry size", self.patch(base, "size.ico", entry(2, "<B", 0, 33)), [],
             [("missing-size", 0), ("entry-size", 2)]),
            ("entry depth", self.patch(base, "depth.ico", entry(3, "<H", 6, 4)), [], [("entry-depth", 3)]),
            ("dead bytes", self.patch(base, "dead.ico", lambda d: d.extend(b"\0" * 100)), [], [("dead-bytes", 0)]),
            # Page 2 moved 8 bytes into page 1: its header is read from page
            # 1's bytes, and its own image is left to no page.
            ("pages running into each other",
             self.patch(base, "overlap.ico", entry(2, "<I", 12, first_offset + 8)), [],
             [("entry-size", 2), ("shared-bytes", 2), ("dead-bytes", 0)]),
            ("over budget", base, ["--budget", "1000"], [("over-budget", 0)]),
            ("cut short", self.patch(base, "short.ico", lambda d: struct.pack_into("<H", d, 4, 9)), [],
             [("damaged", 0)]),
        ]
        for name, path, options, want in cases:
            with self.subTest(name):
                status, report = self.check(path, *options)
                self.assertEqual(status, 1)
                self.assertEqual(self.kinds(report), want, report)

    def test_entry_colours_and_dead_bytes_numbers(self):
        flat = self.path("flat.png")
        Image.new("RGB", (16, 16), (200, 10, 10)).save(flat)
        four = self.icon("four.ico", "--sizes", "16", "--depth", "4", inputs=[flat])
        wrong = self.patch(four, "colours.ico", lambda d: struct.pack_into("<B", d, 6 + 2, 5))
        status, report = self.check(wrong, "--for", "web")
        self.assertIn(("entry-colours", 1), self.kinds(report))
        padded = self.patch(four, "padded.ico", lambda d: d.extend(b"\xff" * 37))
        size = os.path.getsize(padded)
        words = [p["words"] for p in self.check(padded)[1]["problems"] if p["kind"] == "dead-bytes"]
        self.assertEqual(words, [f"37 of the file's {size} bytes belong to no page"])

    def test_hot_spot_outside_the_page(self):
        cursor = self.path("arrow.cur")
        run = bmpf("icon", cursor, self.logo, "--sizes", "32", "--hotspot", "3,5")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.check(cursor)[1]["problems"][0]["kind"], "single-page")
        outside = self.patch(cursor, "outside.cur", lambda d: struct.pack_into("<HH", d, 6 + 4, 40, 5))
        problems = self.check(outside)[1]["problems"]
        self.assertIn({"kind": "hot-spot", "page": 1, "words": "hot spot 40,5 lies outside the 32 x 32 page"},
                      problems)

    def test_chromium_takes_the_largest_then_the_deepest(self):
        p32, p16 = self.path("p32.png"), self.path("p16.png")
        Image.new("RGBA", (32, 32), (10, 200, 10, 255)).save(p32)
        Image.new("RGBA", (16, 16), (10, 10, 200, 255)).save(p16)
        # Pages: 32 x 32 at 8 bits, 32 x 32 at 24 bits, 16 x 16 at 32 bits.
        mixed = self.icon("mixed.ico", "--depth", "8,24,32", inputs=[p32, p32, p16])
        self.assertEqual(self.check(mixed)[1]["chromiumPage"], 2)

    def test_refusals_and_files_that_are_not_icons(self):
        run = bmpf("check", self.logo, "--json")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(json.loads(run.stdout)[0]["error"], "not an icon or cursor file")
        run = bmpf("check", self.logo)
        self.assertEqual((run.returncode, run.stdout), (1, ""))
        self.assertIn("not an icon or cursor file", run.stderr)
        for options, words in ((["--for", "android"], "--for needs web"), (["--budget", "0"], "--budget needs"),
                               ([], "give the icon or cursor files")):
            with self.subTest(options=options):
                run = bmpf("check", *([self.logo] if options else []), *options)
                self.assertEqual(run.returncode, 2)
                self.assertIn(words, run.stderr)


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv)
