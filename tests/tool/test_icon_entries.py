"""The directory entries of the icons bmpf writes and edits: every page of
1, 4, 8 or 24 bits is described as planes 1 and its own depth (the module
writes 0 and 0, and a reader that picks a page by its entry then cannot tell
an 8-bit page from a 24-bit one of the same size), 32-bit and PNG pages as
planes 1 and 32; `info --json` tells the entry's bit count beside the page's
own depth, and icotool lists the depths bmpf does. Cursors keep their hot
spots in those fields. Run with Debian's python3 (it has Pillow)."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from bmpf_support import bmpf, parse_args

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_icons import flat, logo  # noqa: E402

def entries(path):
    """(width, height, planes, bit count, the image's own depth) of every entry."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    out = []
    for i in range(count):
        w, h, _, _, planes, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        image = data[offset:offset + 40]
        own = 32 if image[:4] == b"\x89PNG" else struct.unpack_from("<H", image, 14)[0]
        out.append((w or 256, h or 256, planes, bits, own))
    return out


def without_depths(path):
    """Writes 0 into every entry's planes and bit count, as the module and some other writers leave them."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        for i in range(struct.unpack_from("<H", data, 4)[0]):
            struct.pack_into("<HH", data, 6 + 16 * i + 4, 0, 0)
        f.seek(0)
        f.write(data)


class EntryTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        flat(self.path("flat16.png"), 16, 12)
        flat(self.path("flat32.png"), 32, 200)
        logo(self.path("logo.png"), 48)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def ok(self, *args):
        run = bmpf(*args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def assert_entries_describe_pages(self, path, depths):
        """Every entry is planes 1 and its page's depth, the pages' depths are `depths`,
        and info and icotool say the same."""
        got = entries(path)
        self.assertEqual([own for *_, own in got], depths)
        for number, (w, h, planes, bits, own) in enumerate(got, 1):
            self.assertEqual((planes, bits), (1, own), f"entry of page {number} ({w} x {h}, {own} bits)")
        pages = json.loads(self.ok("info", "--json", path).stdout)[0]["pages"]
        self.assertEqual([(p["bitsPerPixel"], p["entryBitCount"]) for p in pages], [(d, d) for d in depths])
        # icotool lists the pages in file order.
        listing = subprocess.run(["icotool", "-l", path], capture_output=True, text=True)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        listed = sorted((int(line.split("--width=")[1].split()[0]), int(line.split("--bit-depth=")[1].split()[0]))
                        for line in listing.stdout.splitlines() if "--icon" in line)
        self.assertEqual(listed, sorted((w, own) for w, _, _, _, own in got))

    def test_built_and_edited_icons_describe_every_page(self):
        ico = self.path("app.ico")
        steps = [
            (["icon", ico, self.path("flat16.png"), self.path("flat32.png"), self.path("flat32.png"),
              self.path("logo.png"), "--depth", "1,8,24,4"], [1, 8, 24, 4]),
            (["convert", self.path("flat32.png"), ico, "--insert", "--page", "2", "--depth", "4"], [1, 4, 8, 24, 4]),
            (["convert", self.path("logo.png"), ico, "--insert", "--depth", "32"], [1, 4, 8, 24, 4, 32]),
            (["convert", self.path("flat16.png"), ico, "--replace", "--page", "4", "--depth", "8"],
             [1, 4, 8, 8, 4, 32]),
            (["delete-page", ico, "1"], [4, 8, 8, 4, 32]),
            (["compact", ico], [4, 8, 8, 4, 32]),
        ]
        for args, depths in steps:
            with self.subTest(step=" ".join(args[:1] + args[3:])):
                self.ok(*args)
                self.assert_entries_describe_pages(ico, depths)

    def test_edits_give_depths_to_entries_left_without(self):
        for command in (["delete-page", "{}", "2"], ["compact", "{}"],
                        ["convert", self.path("flat16.png"), "{}", "--insert", "--depth", "24"],
                        ["convert", self.path("flat16.png"), "{}", "--replace", "--page", "1", "--depth", "1"]):
            with self.subTest(command=command[0] + " " + " ".join(command[3:])):
                ico = self.path("old.ico")
                self.ok("icon", ico, self.path("flat16.png"), self.path("flat32.png"), self.path("flat32.png"),
                        "--depth", "4,8,24", "--force")
                without_depths(ico)
                self.ok(*[ico if a == "{}" else a for a in command])
                for number, (_, _, planes, bits, own) in enumerate(entries(ico), 1):
                    self.assertEqual((planes, bits), (1, own), f"entry of page {number}")

    def test_cursor_entries_keep_their_hot_spots(self):
        cur = self.path("pointer.cur")
        self.ok("icon", cur, self.path("flat16.png"), self.path("flat32.png"), "--cursor", "--depth", "8,24",
                "--hotspot", "3,5", "--hotspot", "20,30")
        self.ok("convert", self.path("flat32.png"), cur, "--insert", "--depth", "4", "--hotspot", "7,9")
        self.ok("delete-page", cur, "1")
        self.ok("compact", cur)
        self.assertEqual([(planes, bits) for _, _, planes, bits, _ in entries(cur)], [(20, 30), (7, 9)])


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
