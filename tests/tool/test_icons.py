"""bmpf's modern icons and cursors end to end: pages resampled from one
image, 32-bit and PNG-stored pages, hot spots, in-place edits of such files
and page filters, each file read back by bmpf itself and by the peers
(Pillow, ImageMagick, icotool). Run with Debian's python3 (it has Pillow)."""
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, icon_directory, icon_entry, parse_args

IM_CONVERT = shutil.which("convert-im6.q16") or "convert"
IM_IDENTIFY = shutil.which("identify-im6.q16") or "identify"


def run_ok(test, *args):
    run = bmpf(*args)
    test.assertEqual(run.returncode, 0, run.stderr)
    return run


def logo(path, size=300):
    """A smooth picture: colour gradients, a disc of full alpha and an alpha
    ramp around it that fades to transparency, so every page has partial alpha."""
    im = Image.new("RGBA", (size, size))
    c = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            r = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / c
            alpha = 255 if r < 0.6 else max(0, int(255 * (1 - (r - 0.6) / 0.35)))
            im.putpixel((x, y), (x * 255 // size, y * 255 // size, 160, alpha))
    im.save(path)
    return im


def flat(path, size, colours, holes=True):
    """A picture of exactly `colours` opaque colours, its top-left corner fully transparent."""
    im = Image.new("RGBA", (size, size))
    for y in range(size):
        for x in range(size):
            v = (x * 3 + y * 5) % colours
            alpha = 0 if holes and x < size // 3 and y < size // 3 else 255
            im.putpixel((x, y), ((v * 37) & 255, (v * 91) & 255, (v * 53 + 7) & 255, alpha))
    im.save(path)
    return im


def slug(name):
    return re.sub(r"\W+", "-", name)


def directory(path):
    """The directory of an icon or cursor file: type and entries (fields and image bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append({"width": w or 256, "height": h or 256, "x": planes, "y": bits,
                        "image": data[offset:offset + size]})
    return kind, entries


def info_pages(test, path):
    run = run_ok(test, "info", "--json", path)
    return json.loads(run.stdout)[0]["pages"]


def page_summary(page):
    """(size, storage, depth, hot spot) of one page as `bmpf info --json` describes it."""
    hot = page.get("hotSpot")
    return (page["width"], page["storedAs"], page["bitsPerPixel"], (hot["x"], hot["y"]) if hot else None)


def same_picture(test, got, want, what):
    """Equal alpha everywhere and equal colour wherever a pixel shows."""
    test.assertEqual(got.size, want.size, what)
    g, w = got.convert("RGBA").tobytes(), want.convert("RGBA").tobytes()
    for i in range(0, len(w), 4):
        if g[i + 3] != w[i + 3] or (w[i + 3] and g[i:i + 3] != w[i:i + 3]):
            test.fail(f"{what}: pixel {i // 4} is {tuple(g[i:i + 4])}, want {tuple(w[i:i + 4])}")


def our_pages(test, path, folder):
    """Every page as bmpf extract writes it (into a new folder beside
    `folder`, since extract does not write over pages), in page order."""
    folder = tempfile.mkdtemp(prefix=os.path.basename(folder) + "-", dir=os.path.dirname(folder))
    names = run_ok(test, "extract", path, folder).stdout.split()
    return [Image.open(n).convert("RGBA") for n in names]


class IconBuildTest(unittest.TestCase):
    """A table of builds; every file is read by bmpf and by each peer, every
    page at its size and with its alpha."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.logo = os.path.join(self.dir, "logo.png")
        self.flat32 = os.path.join(self.dir, "flat32.png")
        self.many48 = os.path.join(self.dir, "many48.png")
        logo(self.logo)
        flat(self.flat32, 32, 12)
        Image.open(self.logo).resize((48, 48)).convert("RGB").convert("RGBA").save(self.many48)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    CASES = [
        # name, sources, options, pages: (size, storage, depth, hot spot)
        ("favicon", ["logo"], ["--sizes", "16,24,32,48,64,128,256"],
         [(s, "bitmap", 32, None) for s in (16, 24, 32, 48, 64, 128)] + [(256, "png", 32, None)]),
        ("own sizes and depths", ["flat32", "many48"], [],
         [(32, "bitmap", 4, None), (48, "bitmap", 24, None)]),
        ("PNG for the sizes named", ["logo"], ["--sizes", "16,32", "--png", "32"],
         [(16, "bitmap", 32, None), (32, "png", 32, None)]),
        ("PNG for every page", ["flat32"], ["--sizes", "16,32", "--png", "all"],
         [(16, "png", 32, None), (32, "png", 32, None)]),
        ("256 as a bitmap", ["logo"], ["--sizes", "48,256", "--png", "none"],
         [(48, "bitmap", 32, None), (256, "bitmap", 32, None)]),
        ("forced depths", ["logo", "flat32"], ["--sizes", "32,16", "--depth", "8,32"],
         [(32, "bitmap", 8, None), (16, "bitmap", 32, None)]),
        ("closest source at or above", ["flat32", "many48"], ["--sizes", "24,40,64"],
         # 24 from the 32 (its transparent corner gives partial alpha), 40
         # and 64 from the opaque 48, the largest.
         [(24, "bitmap", 32, None), (40, "bitmap", 24, None), (64, "bitmap", 24, None)]),
        ("cursor, one hot spot", ["logo"], ["--cursor", "--sizes", "32,48", "--hotspot", "3,5"],
         [(32, "bitmap", 32, (3, 5)), (48, "bitmap", 32, (3, 5))]),
        ("cursor, a hot spot a page", ["flat32", "logo"], ["--cursor", "--hotspot", "1,2", "--hotspot", "30,40",
                                                            "--sizes", "32,256"],
         [(32, "bitmap", 4, (1, 2)), (256, "png", 32, (30, 40))]),
    ]

    def build(self, name, sources, options):
        suffix = ".cur" if "--cursor" in options else ".ico"
        out = self.path(slug(name) + suffix)
        run_ok(self, "icon", out, *[getattr(self, s) for s in sources], *options)
        return out

    def test_builds_as_every_reader_sees_them(self):
        for name, sources, options, want in self.CASES:
            with self.subTest(name):
                out = self.build(name, sources, options)
                self.assertEqual([page_summary(p) for p in info_pages(self, out)], want)
                kind, entries = directory(out)
                self.assertEqual(kind, 2 if out.endswith(".cur") else 1)
                for entry, (size, storage, _, hot) in zip(entries, want):
                    self.assertEqual((entry["width"], entry["height"]), (size, size))
                    self.assertEqual(entry["image"][:4] == b"\x89PNG", storage == "png")
                    if hot:
                        self.assertEqual((entry["x"], entry["y"]), hot)
                ours = our_pages(self, out, self.path(slug(name) + "-ours"))
                self.assertEqual([p.size for p in ours], [(s, s) for s, *_ in want])
                self.check_pillow(out, ours, name)
                self.check_imagemagick(out, ours, name)
                self.check_icotool(out, ours, want, name)

    def check_pillow(self, out, ours, name):
        path = out
        if out.endswith(".cur"):
            # Pillow's cursor reader shows one bitmap page without its alpha;
            # its icon reader reads every page of the same layout, so it
            # reads the cursor's pages once the directory says icon (type 1,
            # planes 1 and the page's bit count in place of the hot spot).
            with Image.open(out) as im:
                self.assertIn(im.size, [p.size for p in ours])
            with open(out, "rb") as f:
                data = bytearray(f.read())
            data[2] = 1
            for i in range(len(ours)):
                at = 6 + 16 * i
                offset = struct.unpack_from("<I", data, at + 12)[0]
                bits = 32 if data[offset:offset + 4] == b"\x89PNG" else struct.unpack_from("<H", data, offset + 14)[0]
                struct.pack_into("<HH", data, at + 4, 1, bits)
            path = out + ".as-icon.ico"
            with open(path, "wb") as f:
                f.write(data)
        with Image.open(path) as im:
            for i, page in enumerate(ours):
                same_picture(self, im.ico.getimage(page.size), page, f"{name}: Pillow, page {i + 1}")

    def check_imagemagick(self, out, ours, name):
        sizes = subprocess.run([IM_IDENTIFY, "-format", "%w %h\n", out], capture_output=True, text=True)
        self.assertEqual(sizes.returncode, 0, sizes.stderr)
        self.assertEqual(sizes.stdout.split(), [str(v) for p in ours for v in p.size], name)
        for i, page in enumerate(ours):
            png = self.path(f"im-{i}.png")
            run = subprocess.run([IM_CONVERT, f"{out}[{i}]", f"PNG32:{png}"], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            same_picture(self, Image.open(png), page, f"{name}: ImageMagick, page {i + 1}")

    def check_icotool(self, out, ours, want, name):
        listing = subprocess.run(["icotool", "-l", out], capture_output=True, text=True)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        lines = listing.stdout.splitlines()
        self.assertEqual(len(lines), len(want), listing.stdout)
        for line, (size, _, depth, hot) in zip(lines, want):
            self.assertIn(f"--width={size} --height={size}", line)
            if hot:
                self.assertIn(f"--hotspot-x={hot[0]} --hotspot-y={hot[1]}", line)
            else:
                self.assertIn(f"--bit-depth={depth}", line)
        folder = self.path(slug(name) + "-icotool")
        os.makedirs(folder)
        run = subprocess.run(["icotool", "-x", "-o", folder, out], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        # icotool names its pages NAME_INDEX_WxHxDEPTH.png.
        pngs = sorted(glob.glob(os.path.join(folder, "*.png")),
                      key=lambda n: int(re.search(r"_(\d+)_\d+x\d+x\d+\.png$", n).group(1)))
        self.assertEqual(len(pngs), len(ours))
        for i, (png, page) in enumerate(zip(pngs, ours)):
            same_picture(self, Image.open(png), page, f"{name}: icotool, page {i + 1}")

    def test_pages_keep_the_source_pixels_when_no_resampling(self):
        # A page at its source's own size is that image: colours and alpha as given.
        cases = [([], None), (["--depth", "24", "--alpha-threshold", "200"], 200), (["--depth", "8"], 128),
                 (["--depth", "24", "--alpha-threshold", "0"], 0)]
        for command, (options, want_alpha) in [(c, o) for c in ("icon", "convert") for o in cases]:
            with self.subTest(command=command, options=options):
                source = logo(self.path("small.png"), 40)
                out = self.path("small.ico")
                if command == "icon":
                    run_ok(self, "icon", out, self.path("small.png"), *options, "--force")
                else:
                    run_ok(self, "convert", self.path("small.png"), out, *options)
                page = our_pages(self, out, self.path("small-pages"))[0]
                self.assertEqual(page.size, (40, 40))
                got, src = page.tobytes(), source.tobytes()
                for i in range(3, len(src), 4):
                    want = src[i] if want_alpha is None else (0 if src[i] < want_alpha else 255)
                    self.assertEqual(got[i], want, f"alpha of pixel {i // 4}")
                if not options:
                    self.assertEqual(got, src)

    def test_resampling_matches_a_peers_lanczos(self):
        run_ok(self, "icon", self.path("r.ico"), self.logo, "--sizes", "32,100,256", "--png", "none")
        ours = our_pages(self, self.path("r.ico"), self.path("r-pages"))
        for page in ours:
            size = page.size[0]
            with self.subTest(size=size):
                png = self.path(f"lanczos-{size}.png")
                subprocess.run([IM_CONVERT, self.logo, "-filter", "Lanczos", "-resize", f"{size}x{size}!",
                                f"PNG32:{png}"], check=True)
                self.assertLess(premultiplied_difference(page, Image.open(png).convert("RGBA")), 1.5)

    def test_resampling_lends_no_colour_from_transparent_pixels(self):
        # A red disc on transparent green: a resampler that does not weigh
        # colours by alpha gives the disc a green fringe.
        im = Image.new("RGBA", (256, 256), (0, 255, 0, 0))
        for y in range(256):
            for x in range(256):
                if (x - 128) ** 2 + (y - 128) ** 2 < 90 ** 2:
                    im.putpixel((x, y), (255, 0, 0, 255))
        im.save(self.path("disc.png"))
        run_ok(self, "icon", self.path("disc.ico"), self.path("disc.png"), "--sizes", "16,48")
        for page in our_pages(self, self.path("disc.ico"), self.path("disc-pages")):
            px = page.tobytes()
            partial = [px[i:i + 4] for i in range(0, len(px), 4) if 0 < px[i + 3] < 255]
            self.assertTrue(partial, "the edge has partial alpha")
            self.assertLessEqual(max(p[1] for p in partial), 8, "no green in the edge")

    def test_convert_writes_icon_pages_and_refuses_large_images(self):
        big = self.path("big.png")
        Image.open(self.logo).resize((256, 256)).save(big)
        out = self.path("one.ico")
        run_ok(self, "convert", big, out)
        self.assertEqual([page_summary(p) for p in info_pages(self, out)], [(256, "png", 32, None)])
        self.assertEqual(directory(out)[1][0]["width"], 256)  # stored as 0
        with open(out, "rb") as f:
            self.assertEqual(f.read()[6:8], b"\0\0", "256 is written as 0")
        run = bmpf("convert", self.logo, self.path("large.ico"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("bmpf icon", run.stderr)
        self.assertIn("--sizes", run.stderr)
        self.assertFalse(os.path.exists(self.path("large.ico")))
        partial = self.path("partial.ico")
        small = logo(self.path("small.png"), 40)
        run_ok(self, "convert", self.path("small.png"), partial)
        self.assertEqual([page_summary(p) for p in info_pages(self, partial)], [(40, "bitmap", 32, None)])
        self.assertEqual(our_pages(self, partial, self.path("partial-pages"))[0].tobytes(), small.tobytes())

    def test_info_reads_another_writers_indexed_png_page(self):
        # An icon whose one page is an indexed PNG of 5 colours (4 bits), as other
        # writers store small pages: info gives its depth and palette.
        png = self.path("indexed.png")
        Image.open(self.flat32).convert("RGB").quantize(5).save(png)
        with open(png, "rb") as f:
            stream = f.read()
        icon = self.path("indexed.ico")
        with open(icon, "wb") as f:
            f.write(icon_directory(1) + icon_entry(32, 32, len(stream), 22, bits=8) + stream)
        page = info_pages(self, icon)[0]
        self.assertEqual((page["storedAs"], page["bitsPerPixel"], page["paletteSize"]), ("png", 4, 5))
        self.assertIn("PNG-stored, 4 bits, palette 5", run_ok(self, "info", icon).stdout)

    def test_usage_errors(self):
        cases = [
            (["--sizes", "0"], "--sizes"), (["--sizes", "16,257"], "--sizes"), (["--sizes", "a"], "--sizes"),
            (["--alpha-threshold", "256"], "--alpha-threshold"), (["--png", "some"], "--png"),
            (["--hotspot", "3,5"], "--cursor"), (["--cursor", "--hotspot", "3"], "--hotspot"),
            (["--cursor", "--sizes", "16,32,48", "--hotspot", "1,1", "--hotspot", "2,2"], "--hotspot"),
            (["--depth", "16"], "16"), (["--sizes", "16,32", "--depth", "8,8,8"], "--depth"),
        ]
        out = lambda options: self.path("x.cur" if "--cursor" in options else "x.ico")
        for options, words in cases:
            with self.subTest(options=options):
                run = bmpf("icon", out(options), self.logo, *options)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
        for options, words in [(["--sizes", "256", "--png", "none", "--depth", "8"], "PNG-stored or 32 bits"),
                               (["--sizes", "32", "--cursor", "--hotspot", "32,0"], "outside the 32 x 32 page")]:
            with self.subTest(options=options):
                run = bmpf("icon", out(options), self.logo, *options)
                self.assertEqual(run.returncode, 1)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(out(options)))


def premultiplied_difference(a, b):
    """Mean absolute difference of two RGBA pictures in premultiplied values (0 to 255)."""
    pa, pb = a.tobytes(), b.tobytes()
    total = 0
    for i in range(0, len(pa), 4):
        for c in range(3):
            total += abs(pa[i + c] * pa[i + 3] - pb[i + c] * pb[i + 3]) / 255
        total += abs(pa[i + 3] - pb[i + 3])
    return total / len(pa)


class IconEditTest(unittest.TestCase):
    """--insert, --replace and delete-page on files with PNG and 32-bit pages:
    the new page is what was asked for, every old page byte for byte as it was."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        logo(self.path("logo.png"))
        Image.open(self.path("logo.png")).resize((256, 256)).save(self.path("other256.png"))
        logo(self.path("partial40.png"), 40)
        flat(self.path("flat32.png"), 32, 12)
        flat(self.path("flat16.png"), 16, 3)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def edit(self, start, args, want):
        """Runs one edit on a copy of `start`; checks the pages and that every
        old image that is still a page is byte-identical."""
        target = self.path("edited" + os.path.splitext(start)[1])
        shutil.copy(start, target)
        _, before = directory(target)
        run_ok(self, *[a.replace("TARGET", target) for a in args])
        self.assertEqual([page_summary(p) for p in info_pages(self, target)], want)
        _, after = directory(target)
        old_images = [e["image"] for e in before]
        kept = [e for e in after if e["image"] in old_images]
        self.assertGreaterEqual(len(kept), len(after) - 1, "at most one page is new")
        self.check_peers_read(target, len(want))
        return before, after

    def check_peers_read(self, path, pages):
        listing = subprocess.run(["icotool", "-l", path], capture_output=True, text=True)
        self.assertEqual(len(listing.stdout.splitlines()), pages, listing.stderr)
        sizes = subprocess.run([IM_IDENTIFY, path], capture_output=True, text=True)
        self.assertEqual(len(sizes.stdout.splitlines()), pages, sizes.stderr)

    def test_edits_of_modern_files(self):
        fourbit = self.path("four.ico")
        run_ok(self, "icon", fourbit, self.path("flat32.png"), self.path("flat16.png"), "--depth", "4")
        modern = self.path("modern.ico")
        run_ok(self, "icon", modern, self.path("logo.png"), "--sizes", "16,32,256")
        b32, p256 = (32, "bitmap", 32, None), (256, "png", 32, None)
        cases = [
            ("32-bit page into 4-bit icon", fourbit, ["convert", self.path("partial40.png"), "TARGET", "--insert",
                                                      "--page", "2"],
             [(32, "bitmap", 4, None), (40, "bitmap", 32, None), (16, "bitmap", 4, None)]),
            ("PNG page into 4-bit icon", fourbit, ["convert", self.path("other256.png"), "TARGET", "--insert"],
             [(32, "bitmap", 4, None), (16, "bitmap", 4, None), p256]),
            ("256 PNG page replaced, still PNG", modern, ["convert", self.path("other256.png"), "TARGET",
                                                          "--replace", "--page", "3"],
             [(16, "bitmap", 32, None), b32, p256]),
            ("4-bit page by the module into a modern icon", modern, ["convert", self.path("flat16.png"), "TARGET",
                                                                     "--insert", "--page", "1"],
             [(16, "bitmap", 4, None), (16, "bitmap", 32, None), b32, p256]),
            ("PNG page deleted", modern, ["delete-page", "TARGET", "3"], [(16, "bitmap", 32, None), b32]),
            ("32-bit page deleted", modern, ["delete-page", "TARGET", "1"], [b32, p256]),
        ]
        for name, start, args, want in cases:
            with self.subTest(name):
                before, after = self.edit(start, args, want)
                if "replaced" in name:
                    self.assertNotEqual(after[2]["image"], before[2]["image"])
                    self.assertEqual(after[:2], before[:2])
                if "deleted" in name:
                    self.assertEqual(len(after), len(before) - 1)
                    self.assertTrue(all(e["image"] in [o["image"] for o in before] for e in after))

    def test_edit_of_a_missing_file_makes_it_and_of_another_file_refuses(self):
        for image, want in [("partial40.png", (40, "bitmap", 32, None)), ("flat16.png", (16, "bitmap", 4, None))]:
            with self.subTest(image):
                made = self.path("made.ico")
                run_ok(self, "convert", self.path(image), made, "--insert")
                self.assertEqual([page_summary(p) for p in info_pages(self, made)], [want])
                os.remove(made)
                other = self.path("other.ico")
                shutil.copy(self.path("logo.png"), other)
                run = bmpf("convert", self.path(image), other, "--insert")
                self.assertEqual(run.returncode, 1)
                self.assertIn("not an icon or cursor", run.stderr)
                with open(other, "rb") as f, open(self.path("logo.png"), "rb") as g:
                    self.assertEqual(f.read(), g.read())

    def test_cursor_hot_spots_through_edits_and_conversions(self):
        cur = self.path("arrow.cur")
        run_ok(self, "icon", cur, self.path("flat32.png"), self.path("logo.png"), "--cursor",
               "--hotspot", "3,5", "--hotspot", "100,90", "--sizes", "32,256")
        cases = [
            ("replace keeps the replaced page's", ["convert", self.path("flat16.png"), "TARGET", "--replace",
                                                   "--page", "2"],
             [(32, "bitmap", 4, (3, 5)), (16, "bitmap", 4, (100, 90))]),
            ("replace with --hotspot", ["convert", self.path("partial40.png"), "TARGET", "--replace",
                                        "--page", "1", "--hotspot", "7,8"],
             [(40, "bitmap", 32, (7, 8)), (256, "png", 32, (100, 90))]),
            ("insert with --hotspot", ["convert", self.path("flat16.png"), "TARGET", "--insert", "--page", "1",
                                       "--hotspot", "2,4"],
             [(16, "bitmap", 4, (2, 4)), (32, "bitmap", 4, (3, 5)), (256, "png", 32, (100, 90))]),
            ("insert from a cursor keeps the source's", ["convert", cur, "TARGET", "--insert", "--in-page", "2"],
             [(32, "bitmap", 4, (3, 5)), (256, "png", 32, (100, 90)), (256, "png", 32, (100, 90))]),
        ]
        for name, args, want in cases:
            with self.subTest(name):
                self.edit(cur, args, want)
        # A cursor converted to a cursor keeps its hot spot; page by page.
        for page, want in [(1, (32, "bitmap", 4, (3, 5))), (2, (256, "png", 32, (100, 90)))]:
            out = self.path(f"copy{page}.cur")
            run_ok(self, "convert", cur, out, "--page", page)
            self.assertEqual([page_summary(p) for p in info_pages(self, out)], [want])
        text = run_ok(self, "info", cur).stdout
        self.assertIn("hot spot 3,5", text)
        self.assertIn("hot spot 100,90", text)

    def test_extract_picks_pages(self):
        mixed = self.path("mixed.cur")
        run_ok(self, "icon", mixed, self.path("flat32.png"), self.path("logo.png"), self.path("flat16.png"),
               "--cursor", "--sizes", "32,256,16", "--depth", "4,32,4",
               "--hotspot", "1,2", "--hotspot", "3,4", "--hotspot", "5,6")
        cases = [
            ([], ["mixed-1-32x32-hotspot1,2.png", "mixed-2-256x256-hotspot3,4.png", "mixed-3-16x16-hotspot5,6.png"]),
            (["--page", "2"], ["mixed-2-256x256-hotspot3,4.png"]),
            (["--size", "16"], ["mixed-3-16x16-hotspot5,6.png"]),
            (["--depth", "4"], ["mixed-1-32x32-hotspot1,2.png", "mixed-3-16x16-hotspot5,6.png"]),
            (["--depth", "4", "--size", "32"], ["mixed-1-32x32-hotspot1,2.png"]),
        ]
        for i, (options, want) in enumerate(cases):
            with self.subTest(options=options):
                folder = self.path(f"x{i}")
                run = run_ok(self, "extract", mixed, folder, *options)
                self.assertEqual(sorted(os.listdir(folder)), want)
                self.assertEqual(run.stdout.split(), [os.path.join(folder, n) for n in want])
        run = bmpf("extract", mixed, self.path("none"), "--depth", "8")
        self.assertEqual(run.returncode, 1)
        self.assertIn("no page matches", run.stderr)
        self.assertFalse(os.path.exists(self.path("none")))


def main():
    _, argv = parse_args()
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
