"""bmpf never loses or mangles a file and says what happened: a table of
commands, each run in a fresh folder holding the files before, with the exit
status, the words of its message and the files after (byte for byte, or a
property) checked; then edits in place (mode, links, a crash at any moment),
interrupts, FIFOs and standard input and output. Run with Debian's python3
(it has Pillow)."""
import functools
import glob
import os
import signal
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from PIL import Image

import bmpf_support
from bmpf_support import bitmap_file, command, info_header, parse_args, row_size

ARGS = None
SAME = "same"  # the file is byte-identical to what it was before


# bmpf with its output as bytes, compared byte for byte.
bmpf = functools.partial(bmpf_support.bmpf, text=False)


def png_bytes(width, height, seed=0):
    im = Image.new("RGBA", (width, height))
    im.putdata([((x * 7 + seed) & 255, (y * 5) & 255, (x * y + seed) & 255, 255)
                for y in range(height) for x in range(width)])
    path = os.path.join(tempfile.gettempdir(), f"bmpf-safety-{os.getpid()}.png")
    im.save(path)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def bitmap(width, height, bits, compression=0, keep=None):
    """A Windows bitmap with a 40-byte header, grey palette when it has one;
    `keep` cuts the file to that many bytes."""
    colours = 1 << bits if bits <= 8 else 0
    pixels = bytes((i * 37) & 255 for i in range(row_size(width, bits) * height))
    info = info_header(width, height, bits, compression, len(pixels), 2835)
    palette = b"".join(bytes((i * 255 // max(colours - 1, 1),) * 3 + (0,)) for i in range(colours))
    data = bitmap_file(info, palette, pixels)
    return data[:keep] if keep else data


def rle8_bitmap(width, height, rows_kept, absolute=0):
    """An RLE8 bitmap of one run and an end of line a row, cut after
    `rows_kept` rows (with its end-of-bitmap mark when all are kept); with
    `absolute` each row starts with an absolute run of that many bytes."""
    def row(y):
        lead = bytes((0, absolute)) + bytes(range(absolute)) + bytes(absolute % 2) if absolute else b""
        return lead + bytes((width - absolute, y % 256, 0, 0))
    stream = b"".join(row(y) for y in range(rows_kept))
    if rows_kept == height:
        stream += b"\0\1"
    return bitmap_file(info_header(width, height, 8, 1, len(stream), 2835), bytes(4 * 256), stream)


def icon_pages(data):
    return struct.unpack_from("<H", data, 4)[0]


def widths(data):
    return [data[6 + 16 * i] for i in range(icon_pages(data))]


class Fixtures:
    """Icons built once by bmpf itself from generated PNGs."""

    def __init__(self, folder):
        names = []
        for side in (16, 32, 24):
            name = os.path.join(folder, f"p{side}.png")
            with open(name, "wb") as f:
                f.write(png_bytes(side, side, side))
            names.append(name)
        self.png16, self.png32 = png_bytes(16, 16, 16), png_bytes(32, 32, 32)
        icon = os.path.join(folder, "app.ico")
        run = bmpf("icon", icon, *names, "--depth", "8")
        assert run.returncode == 0, run.stderr
        with open(icon, "rb") as f:
            self.app = f.read()  # pages of 16, 32 and 24 pixels
        self.bmp = bitmap(8, 8, 24)
        # Page 3 is said to start past the end of the file.
        self.broken = bytearray(self.app)
        struct.pack_into("<I", self.broken, 6 + 32 + 12, len(self.app) + 100)
        self.broken = bytes(self.broken)
        # The last page's mask loses its last rows: 24 x 24 at 8 bits has
        # 24 mask rows of 4 bytes after its colour rows.
        self.cut_mask = self.app[:-4 * 10]
        # Page 1's header says 124 bytes, a size the module does not take in an icon.
        self.odd_page = bytearray(self.app)
        struct.pack_into("<I", self.odd_page, struct.unpack_from("<I", self.app, 6 + 12)[0], 124)
        self.odd_page = bytes(self.odd_page)
        one = os.path.join(folder, "one.ico")
        run = bmpf("convert", names[0], one)
        assert run.returncode == 0, run.stderr
        with open(one, "rb") as f:
            self.one = f.read()


FIX = None


def exists(data):
    return data is not None


def page_widths(want):
    return lambda data: data is not None and widths(data) == want


def starts(magic):
    return lambda data: data is not None and data.startswith(magic)


def png_of(width, height):
    def check(data):
        if data is None or not data.startswith(b"\x89PNG"):
            return False
        return struct.unpack(">II", data[16:24]) == (width, height)
    return check


def table():
    """(what, args, files before, exit status, words in stderr, files after)."""
    f = FIX
    app = {"app.ico": f.app, "in.png": f.png16}
    return [
        # Edits touch only what they may.
        ("insert into a text file", ["convert", "in.png", "t.ico", "--insert"],
         {"t.ico": b"hello\n", "in.png": f.png16}, 1, "a text file, not an icon or cursor", {"t.ico": SAME}),
        ("insert into a bitmap named .ico", ["convert", "in.png", "b.ico", "--insert"],
         {"b.ico": f.bmp, "in.png": f.png16}, 1, "a Windows bitmap, not an icon", {"b.ico": SAME}),
        ("replace in a broken icon", ["convert", "in.png", "x.ico", "--replace", "--page", "1"],
         {"x.ico": f.broken, "in.png": f.png16}, 1, "a broken icon", {"x.ico": SAME}),
        ("delete from an empty file", ["delete-page", "e.ico", "1"], {"e.ico": b""}, 1, "an empty file",
         {"e.ico": SAME}),
        ("replace a page past the last", ["convert", "in.png", "app.ico", "--replace", "--page", "9"], app, 1,
         "page 9 does not exist (the file has 3 pages)", {"app.ico": SAME}),
        ("replace page 0", ["convert", "in.png", "app.ico", "--replace", "--page", "0"], app, 1,
         "counted from 1", {"app.ico": SAME}),
        ("replace page -1", ["convert", "in.png", "app.ico", "--replace", "--page", "-1"], app, 1,
         "page -1 does not exist", {"app.ico": SAME}),
        ("insert two past the last", ["convert", "in.png", "app.ico", "--insert", "--page", "5"], app, 1,
         "4 adds one at the end", {"app.ico": SAME}),
        ("insert at count + 1 appends", ["convert", "in.png", "app.ico", "--insert", "--page", "4"], app, 0, "",
         {"app.ico": page_widths([16, 32, 24, 16])}),
        ("--in-page without an edit", ["convert", "app.ico", "x.png", "--in-page", "2"], app, 2, "--in-page",
         {"x.png": None, "app.ico": SAME}),
        ("--in-page past the input's last", ["convert", "app.ico", "app.ico", "--insert", "--in-page", "4"], app, 1,
         "page 4 does not exist", {"app.ico": SAME}),
        ("replace in a missing file", ["convert", "in.png", "new.ico", "--replace"], {"in.png": f.png16}, 1,
         "missing", {"new.ico": None}),
        ("insert into a missing file makes it", ["convert", "in.png", "new.ico", "--insert"], {"in.png": f.png16}, 0,
         "", {"new.ico": page_widths([16])}),
        ("delete from a missing file", ["delete-page", "gone.ico", "1"], {}, 1, "gone.ico: cannot open the file: it is missing",
         {"gone.ico": None}),
        ("delete from standard input", ["delete-page", "-", "1"], {}, 2, "not in standard input", {}),
        ("delete from a folder", ["delete-page", "d", "1"], {"d/": None}, 1, "a folder", {}),
        ("delete from a text file", ["delete-page", "t.ico", "1"], {"t.ico": b"x" * 40}, 1, "a text file",
         {"t.ico": SAME}),
        ("delete a page past the last", ["delete-page", "app.ico", "4"], app, 1, "page 4 does not exist",
         {"app.ico": SAME}),
        ("delete page 0", ["delete-page", "app.ico", "0"], app, 1, "counted from 1", {"app.ico": SAME}),
        ("delete the only page", ["delete-page", "one.ico", "1"], {"one.ico": f.one}, 1, "only page",
         {"one.ico": SAME}),
        ("delete a page", ["delete-page", "app.ico", "2"], app, 0, "", {"app.ico": page_widths([16, 24])}),
        ("convert a page past the last", ["convert", "app.ico", "x.png", "--page", "4"], app, 1,
         "page 4 does not exist", {"x.png": None}),
        ("extract page 0", ["extract", "app.ico", "p", "--page", "0"], app, 1, "app.ico: page 0 does not exist",
         {"p/app-1-16x16.png": None}),
        ("extract a page past the last", ["extract", "app.ico", "p", "--page", "4"], app, 1, "page 4 does not exist",
         {"p/app-1-16x16.png": None}),
        ("convert page 2 of a PNG", ["convert", "in.png", "x.png", "--page", "2"], app, 1, "page 2 does not exist",
         {"x.png": None}),
        # Batches lose nothing.
        ("-o makes missing parents", ["convert", "a/x.png", "b/y.png", "-o", "out/a/b"],
         {"a/x.png": f.png16, "b/y.png": f.png32}, 0, "",
         {"out/a/b/x.png": png_of(16, 16), "out/a/b/y.png": png_of(32, 32)}),
        ("same base names are refused", ["convert", "a/x.png", "b/x.png", "-o", "out"],
         {"a/x.png": f.png16, "b/x.png": f.png32}, 1, "would both be written as out/x.png", {"out/x.png": None}),
        ("-j 0", ["convert", "in.png", "-o", "out", "-j", "0"], {"in.png": f.png16}, 2, "-j", {"out/in.png": None}),
        ("-o - is not a folder", ["convert", "in.png", "-o", "-"], {"in.png": f.png16}, 2, "-o needs a folder",
         {"-/in.png": None}),
        ("extract into - is not a folder", ["extract", "app.ico", "-"], app, 2, "not standard output",
         {"-/app-1-16x16.png": None}),
        ("extract makes missing parents", ["extract", "app.ico", "p/q"], app, 0, "",
         {"p/q/app-1-16x16.png": png_of(16, 16), "p/q/app-3-24x24.png": png_of(24, 24)}),
        # Answers that tell the truth.
        ("a JPEG input", ["convert", "x.jpg", "x.png"], {"x.jpg": b"\xff\xd8\xff\xe0" + bytes(60)}, 1,
         "x.jpg: a JPEG image; bmpf reads PNG, BMP/DIB, ICO and CUR files", {"x.png": None}),
        ("a GIF input", ["info", "x.gif"], {"x.gif": b"GIF89a" + bytes(60)}, 1, "a GIF image", {}),
        ("a folder input", ["convert", "d", "x.png"], {"d/": None}, 1, "d: a folder", {"x.png": None}),
        ("a folder output is written into", ["convert", "in.png", "d", "--format", "png"],
         {"d/": None, "in.png": f.png16}, 0, "", {"d/in.png": png_of(16, 16)}),
        ("a 2-bit bitmap", ["convert", "two.bmp", "x.png"], {"two.bmp": bitmap(8, 4, 2)}, 1,
         "a bitmap of a kind bmpf cannot read: 2 bits per pixel", {"x.png": None}),
        ("a 64-bit bitmap", ["info", "wide.bmp"], {"wide.bmp": bitmap(2, 2, 64)}, 1,
         "cannot read: 64 bits per pixel", {}),
        ("a JPEG-compressed bitmap", ["info", "j.bmp"], {"j.bmp": bitmap(4, 4, 24, compression=4)}, 1,
         "cannot read: JPEG-compressed", {}),
        ("a PNG-compressed bitmap", ["info", "p.bmp"], {"p.bmp": bitmap(4, 4, 24, compression=5)}, 1,
         "cannot read: PNG-compressed", {}),
        ("unknown compression", ["info", "u.bmp"], {"u.bmp": bitmap(4, 4, 24, compression=9)}, 1,
         "cannot read: unknown compression 9", {}),
        ("colour masks bmpf cannot read", ["convert", "m.bmp", "x.png"],
         {"m.bmp": bitmap(4, 4, 32, compression=3)}, 1,
         "m.bmp: bit-field masks bmpf cannot read (red 0x6F4A2500, green 0x03DEB994, blue 0x97724D28): "
         "red is not one run of bits", {"x.png": None}),
        ("short pixel data warns", ["convert", "s.bmp", "x.png"], {"s.bmp": bitmap(8, 8, 24, keep=54 + 3 * 24)}, 0,
         "s.bmp: warning: the pixel data ends early: 5 of 8 rows are missing", {"x.png": png_of(8, 8)}),
        ("short pixel data with --strict", ["--strict", "convert", "s.bmp", "x.png"],
         {"s.bmp": bitmap(8, 8, 24, keep=54 + 3 * 24)}, 1, "5 of 8 rows are missing", {"x.png": None}),
        ("short pixel data with -q", ["convert", "-q", "s.bmp", "x.png"],
         {"s.bmp": bitmap(8, 8, 24, keep=54 + 3 * 24)}, 0, "", {"x.png": png_of(8, 8)}),
        ("short run-length data warns", ["convert", "r.bmp", "x.png"], {"r.bmp": rle8_bitmap(8, 8, 3)}, 0,
         "r.bmp: warning: the run-length pixel data ends early: 5 of 8 rows are missing", {"x.png": png_of(8, 8)}),
        ("whole run-length data does not warn", ["convert", "r.bmp", "x.png"], {"r.bmp": rle8_bitmap(8, 8, 8)}, 0,
         "", {"x.png": png_of(8, 8)}),
        # Rows of 262 bytes: escapes and odd absolute runs across the reading's chunks.
        ("long short run-length data warns", ["convert", "r.bmp", "x.png"],
         {"r.bmp": rle8_bitmap(300, 3000, 2000, absolute=255)}, 0,
         "r.bmp: warning: the run-length pixel data ends early: 1000 of 3000 rows are missing",
         {"x.png": png_of(300, 3000)}),
        ("long whole run-length data does not warn", ["convert", "r.bmp", "x.png"],
         {"r.bmp": rle8_bitmap(300, 3000, 3000, absolute=255)}, 0, "", {"x.png": png_of(300, 3000)}),
        ("a cut icon mask warns", ["convert", "c.ico", "x.png", "--page", "3"], {"c.ico": f.cut_mask}, 0,
         "c.ico: warning: page 3: the icon mask ends early: 10 of 24 rows are missing", {"x.png": png_of(24, 24)}),
        ("extract names the page of a cut mask", ["extract", "c.ico", "p"], {"c.ico": f.cut_mask}, 0,
         "c.ico: warning: page 3: the icon mask ends early", {"p/c-3-24x24.png": png_of(24, 24)}),
        ("an icon error names the output", ["icon", "nodir/i.ico", "in.png"], {"in.png": f.png16}, 1,
         "nodir/i.ico: cannot create the file: the folder nodir does not exist", {}),
        ("an icon page error names the page and its input", ["icon", "i.ico", "in.png", "big.png"],
         {"in.png": f.png16, "big.png": png_bytes(300, 300)}, 1,
         "i.ico: page 2 (big.png): icon and cursor pages are at most 256 x 256 pixels", {"i.ico": None}),
        ("info reads a PNG", ["info", "in.png"], {"in.png": f.png16}, 0, "", {}),
        ("sheet reads a PNG", ["sheet", "in.png", "s.png"], {"in.png": f.png16}, 0, "", {"s.png": exists}),
        ("sheet into a .bmp name", ["sheet", "app.ico", "s.bmp"], app, 1, "s.bmp: the name ends in .bmp", {"s.bmp": None}),
        ("a bitmap into a .png name", ["convert", "in.png", "x.png", "--format", "bmp"], {"in.png": f.png16}, 1,
         "x.png: the name ends in .png", {"x.png": None}),
        ("an unknown option before the command", ["--bogus", "info", "in.png"], {"in.png": f.png16}, 2,
         "bmpf: unknown option '--bogus'", {}),
        ("-- ends the options", ["convert", "--", "-in.png", "-out.png"], {"-in.png": f.png16}, 0, "",
         {"-out.png": png_of(16, 16)}),
        ("an icon page the module does not take", ["convert", "o.ico", "x.png", "--page", "1"], {"o.ico": f.odd_page}, 1,
         "o.ico: an icon page of a kind bmpf cannot read (code 0)", {"x.png": None}),
        ("extract names the page it cannot read", ["extract", "o.ico", "p"], {"o.ico": f.odd_page}, 1,
         "o.ico: page 1: an icon page of a kind bmpf cannot read", {"p/o-2-32x32.png": png_of(32, 32)}),
        ("a file the module does not know", ["convert", "junk.bmp", "x.png"], {"junk.bmp": b"BMjunk" + bytes(10)}, 1,
         "junk.bmp: not a bitmap, icon or cursor file; bmpf reads PNG, BMP/DIB, ICO and CUR files (code 0)",
         {"x.png": None}),
    ]


class TableTest(unittest.TestCase):
    def test_table(self):
        for what, args, before, status, words, after in table():
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                for name, data in before.items():
                    path = os.path.join(d, name)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    if name.endswith("/"):
                        continue
                    with open(path, "wb") as f:
                        f.write(data)
                run = bmpf(*args, cwd=d)
                stderr = run.stderr.decode()
                self.assertEqual(run.returncode, status, stderr)
                if words:
                    lines = [line for line in stderr.splitlines() if line.startswith("bmpf")]
                    self.assertEqual(len(lines), 1, stderr)
                    self.assertIn(words, lines[0])
                elif status == 0:
                    self.assertEqual(stderr, "")
                for name, want in after.items():
                    path = os.path.join(d, name)
                    data = open(path, "rb").read() if os.path.exists(path) else None
                    if want is SAME:
                        self.assertEqual(data, before[name], f"{name} changed")
                    elif want is None:
                        self.assertIsNone(data, f"{name} was written")
                    else:
                        self.assertTrue(want(data), f"{name}: {data[:32] if data else data!r}")
                leftovers = [p for pattern in ("*.bmpf-*", "*.part-*")
                             for p in glob.glob(os.path.join(d, "**", pattern), recursive=True)]
                self.assertEqual(leftovers, [], "temporary files stay behind")


class EditInPlaceTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name
        self.icon = os.path.join(self.d, "app.ico")
        with open(self.icon, "wb") as f:
            f.write(FIX.app)
        self.png = os.path.join(self.d, "in.png")
        with open(self.png, "wb") as f:
            f.write(FIX.png16)

    def tearDown(self):
        self.dir.cleanup()

    def test_an_edit_keeps_the_file_itself(self):
        os.chmod(self.icon, 0o600)
        hard = os.path.join(self.d, "hard.ico")
        os.link(self.icon, hard)
        link = os.path.join(self.d, "link.ico")
        os.symlink("app.ico", link)
        inode = os.stat(self.icon).st_ino
        edits = [["convert", self.png, link, "--insert"], ["convert", self.png, hard, "--replace", "--page", "1"],
                 ["delete-page", link, "2"]]
        for args in edits:
            with self.subTest(args[0] + " " + " ".join(args[3:])):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 0, run.stderr)
                st = os.stat(self.icon)
                self.assertEqual((st.st_ino, st.st_nlink, stat.S_IMODE(st.st_mode)), (inode, 2, 0o600))
                self.assertTrue(os.path.islink(link))
                self.assertEqual(open(hard, "rb").read(), open(self.icon, "rb").read())
        self.assertEqual(widths(open(self.icon, "rb").read()), [16, 24, 16])
        self.assertEqual(sorted(os.listdir(self.d)), ["app.ico", "hard.ico", "in.png", "link.ico"])

    def test_a_read_only_file_is_refused_as_it_is(self):
        # Root writes any file: as root the edit runs as nobody.
        user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
        os.chmod(self.d, 0o777)
        os.chmod(self.icon, 0o444)
        for args in (["delete-page", self.icon, "2"], ["convert", self.png, self.icon, "--insert"]):
            with self.subTest(args[0]):
                run = bmpf_support.bmpf(*args, under=user)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stderr, f"bmpf: {self.icon}: cannot write: permission denied\n")
                self.assertEqual(open(self.icon, "rb").read(), FIX.app)
                self.assertEqual(sorted(os.listdir(self.d)), ["app.ico", "in.png"])

    def test_a_crash_at_any_moment_leaves_the_old_or_new_file_or_a_backup(self):
        # Big pages make the edit long enough to be killed in every phase.
        big = os.path.join(self.d, "big.png")
        Image.effect_noise((255, 255), 80).convert("RGB").save(big)
        run = bmpf("icon", self.icon, big, big, big, big, "--depth", "24", "--force")
        self.assertEqual(run.returncode, 0, run.stderr)
        old = open(self.icon, "rb").read()
        edit = command("convert", big, self.icon, "--insert", "--depth", "24")
        start = time.monotonic()
        subprocess.run(edit, check=True)
        whole = time.monotonic() - start  # kills are spread over this and a little more
        outcomes = set()
        attempts = 40
        for attempt in range(attempts):
            with open(self.icon, "wb") as f:
                f.write(old)
            for leftover in glob.glob(self.icon + ".*"):
                os.remove(leftover)
            process = subprocess.Popen(edit, stderr=subprocess.DEVNULL)
            time.sleep(whole * 1.3 * attempt / attempts)
            process.send_signal(signal.SIGKILL)
            process.wait()
            now = open(self.icon, "rb").read()
            backups = glob.glob(self.icon + ".bmpf-backup-*")
            if now == old:
                outcomes.add("old")
            elif icon_pages(now) == 5 and len(now) > len(old):
                outcomes.add("new")
            else:
                self.assertTrue(any(open(b, "rb").read() == old for b in backups),
                                f"attempt {attempt}: neither old nor new and no backup")
                outcomes.add("backup")
        self.assertIn("old", outcomes)
        self.assertIn("new", outcomes)


class WriteFaultTest(unittest.TestCase):
    """Every write of an edit fails in turn (then: it and all later ones):
    the edit either succeeds whole or fails leaving the file as it was, or
    names the backup that holds the old file."""

    def run_with_fault(self, setting, n, args):
        env = dict(os.environ, LD_PRELOAD=ARGS.write_faults, **{setting: str(n)})
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        return bmpf_support.bmpf(*args, env=env)

    def test_each_write_failing(self):
        edits = {"insert": lambda png, ico: ["convert", png, ico, "--insert", "--page", "1", "--depth", "24"],
                 "delete": lambda png, ico: ["delete-page", ico, "2"]}
        for setting in ("BMPF_FAIL_WRITE", "BMPF_FAIL_WRITES_FROM"):
            for what, edit in edits.items():
                with self.subTest(f"{what}, {setting}"), tempfile.TemporaryDirectory() as d:
                    ico, png = os.path.join(d, "app.ico"), os.path.join(d, "in.png")
                    with open(png, "wb") as f:
                        f.write(FIX.png32)
                    with open(ico, "wb") as f:
                        f.write(FIX.app)
                    self.assertEqual(bmpf(*edit(png, ico)).returncode, 0)
                    new = open(ico, "rb").read()
                    failures = 0
                    for n in range(1, 200):
                        with open(ico, "wb") as f:
                            f.write(FIX.app)
                        run = self.run_with_fault(setting, n, edit(png, ico))
                        now = open(ico, "rb").read()
                        kept = [p for p in glob.glob(ico + ".bmpf-backup-*") if p in run.stderr]
                        if run.returncode == 0:
                            self.assertEqual(now, new, f"write {n}")
                            break
                        failures += 1
                        self.assertEqual(run.returncode, 1, run.stderr)
                        self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
                        for backup in kept:
                            self.assertEqual(open(backup, "rb").read(), FIX.app, f"write {n}")
                            os.remove(backup)
                        if now != FIX.app:
                            self.assertEqual(len(kept), 1, f"write {n}: the file changed and no backup is named")
                        leftovers = [p for p in os.listdir(d) if "bmpf-" in p or ".part" in p]
                        self.assertEqual(leftovers, [], f"write {n}")
                    self.assertGreater(failures, 3, "the faults hit the edit's writes")


class InterruptTest(unittest.TestCase):
    def test_an_interrupt_removes_every_temporary_file(self):
        with tempfile.TemporaryDirectory() as d:
            big = os.path.join(d, "big.png")
            Image.effect_noise((3000, 2000), 80).convert("RGB").save(big)
            inputs = []
            for i in range(6):
                name = os.path.join(d, f"in{i}.png")
                os.link(big, name)
                inputs.append(name)
            for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
                with self.subTest(sig.name):
                    out = os.path.join(d, f"out-{sig.name}")
                    process = subprocess.Popen(command("convert", *inputs, "-o", out, "--format", "bmp", "-j", "2"),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    deadline = time.time() + 30
                    while not glob.glob(os.path.join(out, "*.part-*")) and time.time() < deadline:
                        time.sleep(0.005)
                    self.assertTrue(glob.glob(os.path.join(out, "*.part-*")), "no temporary file was seen")
                    process.send_signal(sig)
                    _, err = process.communicate(timeout=30)
                    self.assertEqual(process.returncode, status, err)
                    self.assertEqual(glob.glob(os.path.join(out, "*.part-*")), [])
                    for done in os.listdir(out):
                        self.assertTrue(done.endswith(".bmp"))


class StreamsTest(unittest.TestCase):
    def test_standard_input_and_output(self):
        run = bmpf("info", "-", input=FIX.app)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"standard input: Windows icon (91), 3 pages", run.stdout)
        run = bmpf("convert", "-", "-", "--page", "2", "--format", "png", input=FIX.app)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(png_of(32, 32)(run.stdout))
        run = bmpf("convert", "-", "-", "--format", "bmp", "--depth", "24", input=FIX.png16)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout[:2], b"BM")
        self.assertEqual(len(run.stdout), 54 + 16 * 48)

    def test_icon_and_sheet_on_standard_output_are_the_file_alone(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "in.png"), "wb") as f:
                f.write(FIX.png16)
            for args, named in ((["icon", "OUT", "in.png"], "x.ico"), (["icon", "OUT", "in.png", "--cursor"], "x.cur"),
                                (["sheet", "in.png", "OUT"], "x.png")):
                with self.subTest(args=args):
                    self.assertEqual(bmpf(*[named if a == "OUT" else a for a in args], cwd=d).returncode, 0)
                    with open(os.path.join(d, named), "rb") as f:
                        want = f.read()
                    run = bmpf(*["-" if a == "OUT" else a for a in args], cwd=d)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout, want, "the summary goes to standard error")
                    self.assertTrue(run.stderr.startswith(b"standard output: "), run.stderr)

    def test_a_closed_standard_output_leaves_no_temporary_file(self):
        # 768 KB of bitmap is more than a pipe holds, so the write meets the
        # closed pipe whatever the timing.
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "in.png"), "wb") as f:
                f.write(png_bytes(512, 512))
            spool = os.path.join(d, "spool")
            os.mkdir(spool)
            process = subprocess.Popen(command("convert", "in.png", "-", "--format", "bmp", "--depth", "24"),
                                       cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       env=dict(os.environ, TMPDIR=spool))
            process.stdout.close()
            err = process.stderr.read().decode()
            process.wait(timeout=30)
            self.assertEqual(process.returncode, 1, err)
            self.assertIn("bmpf: standard output: cannot write", err)
            self.assertEqual(os.listdir(spool), [])

    def test_a_fifo_is_written_into(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "pipe.png")
            os.mkfifo(fifo)
            got = []
            reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
            reader.start()
            with open(os.path.join(d, "in.png"), "wb") as f:
                f.write(FIX.png16)
            run = bmpf("convert", os.path.join(d, "in.png"), fifo)
            reader.join(10)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
            self.assertTrue(png_of(16, 16)(got[0]))

    def test_a_fifo_is_read_whole_and_never_edited(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "pipe.ico")
            os.mkfifo(fifo)

            def feed():
                with open(fifo, "wb") as f:
                    f.write(FIX.app)
            writer = threading.Thread(target=feed)
            writer.start()
            run = bmpf("info", fifo)
            writer.join(10)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(b"Windows icon (91), 3 pages", run.stdout)
            run = bmpf("delete-page", fifo, "1")
            self.assertEqual(run.returncode, 1)
            self.assertIn(b"not a regular file", run.stderr)

    def test_version(self):
        for flag in ("--version", "-V"):
            run = bmpf(flag)
            self.assertEqual(run.returncode, 0)
            self.assertRegex(run.stdout.decode(), r"^bmpf \d+\.\d+\.\d+\n$")


def add_options(parser):
    """The library that makes chosen writes fail."""
    parser.add_argument("--write-faults", required=True, help="the LD_PRELOAD library of write_faults.c")


def main():
    global ARGS, FIX
    ARGS, argv = parse_args(add_options)
    with tempfile.TemporaryDirectory() as d:
        FIX = Fixtures(d)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
