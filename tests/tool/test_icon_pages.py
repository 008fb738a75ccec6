"""bmpf icon over icon and cursor inputs (every page kept, in order, with its
pixels and hot spot), its output rules (--force, the kind from the name), and
bmpf compact (dead bytes dropped, every page's bytes and the file's identity
kept). Run with Debian's python3 (it has Pillow)."""
import io
import json
import os
import struct
import subprocess
import unittest

from PIL import Image

import bmpf_support  # noqa: E402
from bmpf_support import bmpf, icon_directory, icon_entry, parse_args
from test_icons import directory, flat, logo, same_picture

# The pages of the many-page icon: side and the picture's kind, sizes out of
# order so that a page taken from the wrong place shows. They are written at
# 4, 32, 4, 24, 32, 32, 1 and 32 bits (the last PNG-stored).
PAGES = [(16, "flat", 12), (24, "logo", 0), (32, "flat", 16), (48, "flat", 300), (20, "logo", 0), (64, "logo", 0),
         (40, "flat", 2), (256, "logo", 0)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def entry_fields(path):
    """Every entry's fields but its offset, and its image bytes."""
    data = read(path)
    count = struct.unpack_from("<H", data, 4)[0]
    fields = []
    for i in range(count):
        w, h, colours, reserved, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        fields.append(((w, h, colours, reserved, planes, bits, size), data[offset:offset + size]))
    return fields


def bitmap_page(side, bits, seed):
    """An icon page stored as a bitmap of `bits` (8 with a full palette, or
    32): header, palette, colour rows, mask rows, every row different."""
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bits, 0, 0, 0, 0, 0, 0)
    palette = bytes((i * 3 + seed) & 255 for i in range(1024)) if bits == 8 else b""
    row_bytes = (side * bits + 31) // 32 * 4
    rows = bytes((seed + i * 7 + i // row_bytes) & 255 for i in range(row_bytes * side))
    mask = b"".join((b"\x0f\xf0" if y % 3 == 0 else b"\x00\x00") + b"\0\0" for y in range(side))
    return header + palette + rows + mask


def png_stream():
    """A 16 x 16 RGBA PNG stream of varied pixels, as an icon page holds one."""
    image = Image.new("RGBA", (16, 16))
    image.putdata([(x * 16, y * 16, (x * y) & 255, 128 + x * 8) for y in range(16) for x in range(16)])
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


def offsets(path):
    data = read(path)
    return [struct.unpack_from("<I", data, 6 + 16 * i + 12)[0] for i in range(struct.unpack_from("<H", data, 4)[0])]


class Fixture(bmpf_support.FolderTest):
    ok = bmpf_support.FolderTest.run_ok

    def many_page_icon(self):
        """old.ico of the PAGES, and the pictures its pages hold."""
        pictures, names = [], []
        for i, (side, kind, colours) in enumerate(PAGES):
            names.append(self.path(f"p{i}.png"))
            pictures.append(flat(names[-1], side, colours) if kind == "flat" else logo(names[-1], side))
        old = self.path("old.ico")
        self.ok("icon", old, *names)
        return old, pictures


class IconFromPagesTest(Fixture):
    def test_every_page_of_an_icon_input_is_kept_in_order_with_its_pixels(self):
        old, pictures = self.many_page_icon()
        extra = self.path("extra.png")
        pictures.append(flat(extra, 28, 5))
        new = self.path("new.ico")
        run = self.ok("icon", new, old, extra)
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0], f"{new}: icon of 9 pages")
        self.assertEqual([line.split("(", 1)[1] for line in lines[1:]],
                         [f"{old} page {i})" for i in range(1, 9)] + [f"{extra})"])
        kind, entries = directory(new)
        self.assertEqual((kind, [e["width"] for e in entries]), (1, [s for s, *_ in PAGES] + [28]))
        with Image.open(new) as im:
            for i, picture in enumerate(pictures):
                same_picture(self, im.ico.getimage(picture.size), picture, f"Pillow, page {i + 1}")

    def test_page_takes_one_page_of_each_input(self):
        old, pictures = self.many_page_icon()
        new = self.path("one.ico")
        run = self.ok("icon", new, old, "--page", "4")
        lines = run.stdout.splitlines()
        self.assertEqual((lines[0], len(lines)), (f"{new}: icon of 1 page", 2))
        self.assertTrue(lines[1].startswith("  page 1: 48 x 48, ") and lines[1].endswith(f"({old} page 4)"), lines[1])
        with Image.open(new) as im:
            same_picture(self, im.ico.getimage((48, 48)), pictures[3], "page 4")
        run = bmpf("icon", self.path("none.ico"), old, "--page", "9")
        self.assertEqual((run.returncode, run.stderr), (1, f"bmpf: {old}: page 9 does not exist (the file has 8 pages)\n"))
        self.assertFalse(os.path.exists(self.path("none.ico")))

    def test_per_page_lists_count_output_pages(self):
        old, _ = self.many_page_icon()
        run = bmpf("icon", self.path("new.ico"), old, "--depth", "8,8")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--depth lists 2 depths for 8 pages", run.stderr)
        self.ok("icon", self.path("new.ico"), old, "--depth", ",".join(["32"] * 8))
        self.assertEqual({e["y"] for e in directory(self.path("new.ico"))[1][:7]}, {32})

    def test_sizes_choose_among_every_page_of_every_input(self):
        old, pictures = self.many_page_icon()
        # 40 is page 7 of old.ico: taken as it is, not resampled from page 1.
        out = self.path("sized.ico")
        run = self.ok("icon", out, self.path("p0.png"), old, "--sizes", "40")
        self.assertIn(f"({old} page 7)", run.stdout)
        with Image.open(out) as im:
            same_picture(self, im.ico.getimage((40, 40)), pictures[6], "the 40 x 40 page")

    def test_cursor_pages_keep_their_hot_spots(self):
        names = [self.path(f"c{i}.png") for i in range(3)]
        for name, side in zip(names, (32, 48, 16)):
            flat(name, side, 4)
        cur = self.path("old.cur")
        self.ok("icon", cur, *names, "--hotspot", "3,5", "--hotspot", "40,7", "--hotspot", "0,15")
        cases = [
            # output, options, the type and each entry's (x, y) fields
            ("kept.cur", [], 2, [(3, 5), (40, 7), (0, 15)]),
            ("given.cur", ["--hotspot", "1,2"], 2, [(1, 2)] * 3),
            ("given a page.cur", ["--hotspot", "1,2", "--hotspot", "3,4", "--hotspot", "5,6"], 2,
             [(1, 2), (3, 4), (5, 6)]),
            ("resized.cur", ["--sizes", "48,24"], 2, [(40, 7), (0, 0)]),
            # An icon has no hot spots: those fields are planes 1 and the depth (4 colours and black).
            ("as icon.ico", [], 1, [(1, 4)] * 3),
        ]
        for out, options, kind, want in cases:
            with self.subTest(out):
                self.ok("icon", self.path(out), cur, *options)
                got_kind, entries = directory(self.path(out))
                self.assertEqual((got_kind, [(e["x"], e["y"]) for e in entries]), (kind, want))


class IconOutputTest(Fixture):
    def setUp(self):
        super().setUp()
        self.png = self.path("in.png")
        flat(self.png, 16, 4)

    def test_an_existing_file_is_replaced_only_with_force(self):
        out = self.path("out.ico")
        with open(out, "wb") as f:
            f.write(b"old bytes")
        link = self.path("link.ico")
        os.symlink(out, link)
        for name in (out, link):
            with self.subTest(name):
                run = bmpf("icon", name, self.png)
                self.assertEqual((run.returncode, run.stdout), (1, ""))
                self.assertEqual(run.stderr, f"bmpf: {name}: exists (give --force to replace it, or add pages with "
                                             "'bmpf convert IMAGE OUT --insert')\n")
                self.assertEqual(read(out), b"old bytes")
        self.ok("icon", out, self.png, "--force")
        self.assertEqual(len(directory(out)[1]), 1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.png", "link.ico", "out.ico"])

    def test_streams_are_not_existing_files(self):
        run = bmpf("icon", "-", self.png, text=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout[:4], b"\0\0\1\0")
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        with open(self.path("got.ico"), "wb") as got:
            reader = subprocess.Popen(["cat", fifo], stdout=got)
            run = bmpf("icon", fifo, self.png)
            reader.wait()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(read(self.path("got.ico"))[:4], b"\0\0\1\0")

    def test_the_kind_follows_the_name(self):
        cases = [
            # name, options, the type written
            ("y.cur", [], 2), ("Y.CUR", [], 2), ("y.cur", ["--hotspot", "2,3"], 2), ("y.cur", ["--cursor"], 2),
            ("y.ico", [], 1), ("y", [], 1), ("y", ["--cursor"], 2), ("y.ico", ["--cursor"], 2),
        ]
        for i, (name, options, kind) in enumerate(cases):
            with self.subTest(name=name, options=options):
                folder = self.path(f"k{i}")
                os.mkdir(folder)
                out = os.path.join(folder, name)
                run = bmpf("icon", out, self.png, *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("cursor of 1 page" if kind == 2 else "icon of 1 page", run.stdout)
                self.assertEqual(directory(out)[0], kind)


class CompactTest(Fixture):
    def edited_icon(self):
        """old.ico after three page replacements and a deletion: dead images inside."""
        old, _ = self.many_page_icon()
        for page, side in ((2, 24), (8, 256), (2, 24)):
            picture = self.path(f"r{page}.png")
            flat(picture, side, 7)
            self.ok("convert", picture, old, "--replace", "--page", page)
        self.ok("delete-page", old, 5)
        return old

    def test_compact_drops_dead_bytes_and_keeps_pages_and_identity(self):
        icon = self.edited_icon()
        os.chmod(icon, 0o640)
        twin = self.path("twin.ico")
        os.link(icon, twin)
        before, inode, size = entry_fields(icon), os.stat(icon).st_ino, os.path.getsize(icon)
        run = self.ok("compact", icon)
        after = os.path.getsize(icon)
        self.assertEqual(run.stdout, f"{icon}: 7 pages, {size} -> {after} bytes\n")
        self.assertLess(after, size)
        self.assertEqual(entry_fields(icon), before)
        self.assertEqual(after, 6 + 16 * 7 + sum(len(image) for _, image in before), "nothing but the pages")
        st = os.stat(icon)
        self.assertEqual((st.st_ino, st.st_mode & 0o777, st.st_nlink), (inode, 0o640, 2))
        self.assertEqual(read(twin), read(icon))
        listing = subprocess.run(["icotool", "-l", icon], capture_output=True, text=True)
        self.assertEqual((listing.returncode, listing.stderr), (0, ""))
        self.assertEqual(len(listing.stdout.splitlines()), 7)
        again = self.ok("compact", icon)
        self.assertEqual(again.stdout, f"{icon}: 7 pages, {after} -> {after} bytes\n")

    def test_shared_images_stay_shared(self):
        # Three entries, the first and last on one image, with a dead image
        # and a gap between the images.
        small, big = self.path("a.png"), self.path("b.png")
        flat(small, 16, 4)
        flat(big, 32, 4)
        self.ok("icon", self.path("src.ico"), small, big)
        (f1, image1), (f2, image2) = entry_fields(self.path("src.ico"))
        dead, gap = b"\xAA" * 100, b"\0" * 7
        image1_at = 6 + 16 * 3 + len(dead)
        image2_at = image1_at + len(image1) + len(gap)
        data = icon_directory(3)
        for (w, h, colours, reserved, planes, bits, size), at in ((f1, image1_at), (f2, image2_at), (f1, image1_at)):
            data += icon_entry(w, h, size, at, bits, planes, colours, reserved)
        shared = self.path("shared.ico")
        with open(shared, "wb") as f:
            f.write(data + dead + image1 + gap + image2)
        self.ok("compact", shared)
        self.assertEqual(entry_fields(shared), [(f1, image1), (f2, image2), (f1, image1)])
        self.assertEqual(offsets(shared), [54, 54 + len(image1), 54])
        self.assertEqual(os.path.getsize(shared), 54 + len(image1) + len(image2))

    def page_pixels(self, icon, pages):
        """Each page's pixels as bmpf converts it to PNG."""
        pixels = []
        for page in range(1, pages + 1):
            out = self.path(f"page{page}.png")
            self.ok("convert", icon, out, "--page", page)
            with Image.open(out) as image:
                pixels.append(image.convert("RGBA").tobytes())
        return pixels

    def test_compact_keeps_what_readers_read_whatever_the_entries_count(self):
        # Two bitmap pages as other writers leave them: a 32-bit page whose
        # entry says 0 bits, and an 8-bit page with its full palette.
        big = bitmap_page(16, 32, 0x30)
        small = bitmap_page(16, 8, 0x50)
        lost_rows = os.path.join(os.path.dirname(__file__), "..", "regressions",
                                 "bmpf-compact-entry-bytes-short-loses-page-rows.ico")
        dead = b"\xAA" * 100  # bytes no page uses, between and after the images
        cases = [
            ("count too small", [(big, 100, 0), (small, len(small) // 2, 8)]),
            ("count too large", [(big, len(big) + 150, 0), (small, len(small) + 100, 8)]),
            ("count zero", [(big, 0, 0), (small, 0, 8)]),
            ("a PNG stream's count too small", [(png_stream(), 40, 32), (small, len(small), 8)]),
        ]
        for what, pages in cases:
            with self.subTest(what):
                icon = self.path("counts.ico")
                images, at = b"", 6 + 16 * len(pages)
                entries = b""
                for image, count, bits in pages:
                    entries += struct.pack("<BBBBHHII", 16, 16, 0, 0, 0, bits, count, at + len(images))
                    images += image + dead
                with open(icon, "wb") as f:
                    f.write(struct.pack("<HHH", 0, 1, len(pages)) + entries + images)
                self.compacts_to_the_same_pixels(icon, [image for image, _, _ in pages], [32, 8],
                                                 [image.startswith(b"\x89PNG") for image, _, _ in pages])
        with self.subTest("two entries sharing one image"):
            icon = self.path("shared.ico")
            entries = b"".join(struct.pack("<BBBBHHII", 16, 16, 0, 0, 0, 0, count, 38) for count in (10, 5000))
            with open(icon, "wb") as f:
                f.write(struct.pack("<HHH", 0, 1, 2) + entries + big + dead)
            self.compacts_to_the_same_pixels(icon, [big, big], [32, 32])
            self.assertEqual(offsets(icon), [38, 38])
        with self.subTest("a count of half the page"):
            icon = self.path("lost.ico")
            with open(lost_rows, "rb") as f, open(icon, "wb") as out:
                data = f.read()
                out.write(data)
            self.compacts_to_the_same_pixels(icon, [data[22:]], [8])

    def compacts_to_the_same_pixels(self, icon, images, depths, png=None):
        """Compact gives every page the same pixels, its image byte for byte
        with its true count, and a bitmap page planes 1 and its depth in its
        entry (a PNG page keeps what its entry said)."""
        before = self.page_pixels(icon, len(images))
        stored = entry_fields(icon)
        # info gives a PNG page's bytes as the readers and compact take them.
        for page, want in zip(json.loads(self.ok("info", "--json", icon).stdout)[0]["pages"], images):
            if page.get("compression") == "PNG":
                self.assertEqual(page["imageSize"], len(want))
        self.ok("compact", icon)
        self.assertEqual(self.page_pixels(icon, len(images)), before)
        for i, ((fields, image), want, bits) in enumerate(zip(entry_fields(icon), images, depths)):
            self.assertEqual(image, want)
            planes_bits = stored[i][0][4:6] if png and png[i] else (1, bits)
            self.assertEqual((fields[4], fields[5], fields[6]), (*planes_bits, len(want)))

    def test_what_is_not_an_icon_is_refused_and_left_as_it_was(self):
        bmp = self.path("bitmap.ico")
        Image.new("RGB", (4, 4)).save(bmp, format="BMP")
        text = self.path("notes.ico")
        with open(text, "w") as f:
            f.write("not an icon\n")
        broken = self.path("broken.ico")
        with open(broken, "wb") as f:
            f.write(icon_directory(1) + icon_entry(16, 16, 1000, 22, bits=32) + b"\0" * 40)
        cases = [(bmp, "a Windows bitmap"), (text, "not an icon or cursor"), (broken, "page 1 lies outside the file"),
                 (self.path("missing.ico"), "missing")]
        for path, words in cases:
            with self.subTest(os.path.basename(path)):
                old = read(path) if os.path.exists(path) else None
                run = bmpf("compact", path)
                self.assertEqual((run.returncode, run.stdout), (1, ""))
                self.assertTrue(run.stderr.startswith(f"bmpf: {path}: "), run.stderr)
                self.assertIn(words, run.stderr)
                self.assertEqual(read(path) if os.path.exists(path) else None, old)
        for args in ([], ["-"], [bmp, text]):
            with self.subTest(args=args):
                self.assertEqual(bmpf("compact", *args).returncode, 2)


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
