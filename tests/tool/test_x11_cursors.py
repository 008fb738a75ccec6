"""bmpf between Windows and X11 cursors: what convert --format x11 writes,
libXcursor (the library X11 loads cursors with, through ctypes) reads back
image by image (nominal size, size, hot spot, delay, pixels); what
xcursorgen makes of PNG frames, bmpf turns into an .ani of the same frames,
hot spots and delays, and back. Run with Debian's python3 (it has Pillow)."""
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import unittest

import ani_files
import bmpf_support

from PIL import Image

ARGS = None
XCURSOR = ctypes.util.find_library("Xcursor")
XCURSORGEN = shutil.which("xcursorgen")


class XcursorImage(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint), ("size", ctypes.c_uint), ("width", ctypes.c_uint),
                ("height", ctypes.c_uint), ("xhot", ctypes.c_uint), ("yhot", ctypes.c_uint),
                ("delay", ctypes.c_uint), ("pixels", ctypes.POINTER(ctypes.c_uint32))]


class XcursorImages(ctypes.Structure):
    _fields_ = [("nimage", ctypes.c_int), ("images", ctypes.POINTER(ctypes.POINTER(XcursorImage))),
                ("name", ctypes.c_char_p)]


def xcursor_images(path):
    """[(nominal size, width, height, xhot, yhot, delay, premultiplied ARGB words)] as libXcursor loads them."""
    lib = ctypes.CDLL(XCURSOR)
    lib.XcursorFilenameLoadAllImages.restype = ctypes.POINTER(XcursorImages)
    lib.XcursorImagesDestroy.argtypes = [ctypes.POINTER(XcursorImages)]
    loaded = lib.XcursorFilenameLoadAllImages(os.fsencode(path))
    if not loaded:
        return None
    out = []
    for i in range(loaded.contents.nimage):
        im = loaded.contents.images[i].contents
        out.append((im.size, im.width, im.height, im.xhot, im.yhot, im.delay,
                    list(im.pixels[:im.width * im.height])))
    lib.XcursorImagesDestroy(loaded)
    return out


def bmpf(*args):
    return subprocess.run([ARGS.bmpf, *map(str, args)], capture_output=True, text=True)


def premultiplied(rgba):
    """Pillow RGBA pixels as Xcursor's premultiplied ARGB words."""
    words = []
    for r, g, b, a in rgba:
        pre = [(c * a + 127) // 255 for c in (r, g, b)]
        words.append(a << 24 | pre[0] << 16 | pre[1] << 8 | pre[2])
    return words


def picture(path, side, colour):
    """A disc of `colour` with a soft edge of partial alpha on transparency."""
    im = Image.new("RGBA", (side, side))
    c = (side - 1) / 2
    for y in range(side):
        for x in range(side):
            r = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / c
            im.putpixel((x, y), (*colour, 255 if r < 0.7 else max(0, int(255 * (1 - (r - 0.7) / 0.3)))))
    im.save(path)


@unittest.skipUnless(XCURSOR, "libXcursor is not installed (libxcursor1)")
class X11CursorTest(bmpf_support.FolderTest):
    def info(self, path):
        return json.loads(self.run_ok("info", "--json", path).stdout)[0]

    def test_ani_to_x11_every_step_size_and_hot_spot(self):
        colours = [(220, 40, 40), (40, 220, 40), (40, 40, 220)]
        for i, colour in enumerate(colours):
            picture(self.path(f"f{i}.png"), 64, colour)
        ani = self.path("busy.ani")
        self.run_ok("animate", ani, *(self.path(f"f{i}.png") for i in range(3)), "--sizes", "24,32,48",
                    "--hotspot", "40,20", "--sequence", "1,2,3,2", "--rates", "3,6,9,1")
        run = self.run_ok("convert", ani, self.path("busy"), "--format", "x11")
        self.assertIn("X11 cursor of 12 images in 3 sizes", run.stdout)
        images = xcursor_images(self.path("busy"))
        info = self.info(ani)
        want = []
        for step in info["steps"]:
            for page in (p for p in info["pages"] if p["frame"] == step["frame"]):
                self.run_ok("convert", ani, self.path("page.png"), "--frame", step["frame"], "--page", page["page"],
                            "--force")
                side = page["width"]
                pixels = premultiplied(Image.open(self.path("page.png")).convert("RGBA").getdata())
                want.append((side, side, side, page["hotSpot"]["x"], page["hotSpot"]["y"], step["delayMs"], pixels))
        self.assertEqual([i[:6] for i in images], [w[:6] for w in want])
        self.assertEqual([(24, 15, 7), (32, 20, 10), (48, 30, 15)], sorted({i[:1] + i[3:5] for i in images}))
        for have, w in zip(images, want):
            self.assertEqual(have[6], w[6])

    @unittest.skipUnless(XCURSORGEN, "xcursorgen is not installed (x11-apps)")
    def test_xcursorgen_round_trip(self):
        # An animation of 3 images at 2 sizes, as theme authors write it.
        colours = [(200, 30, 30), (30, 200, 30), (30, 30, 200)]
        lines = []
        for i, colour in enumerate(colours):
            for side, hot in ((32, (4, 6)), (48, (6, 9))):
                picture(self.path(f"x{i}-{side}.png"), side, colour)
                lines.append(f"{side} {hot[0]} {hot[1]} x{i}-{side}.png {(i + 1) * 50}")
        with open(self.path("wait.cfg"), "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([XCURSORGEN, "wait.cfg", "wait"], cwd=self.dir, check=True)
        made = xcursor_images(self.path("wait"))
        self.run_ok("convert", self.path("wait"), self.path("wait.ani"))
        info = self.info(self.path("wait.ani"))
        self.assertEqual([(s["frame"], s["delayMs"]) for s in info["steps"]], [(1, 50), (2, 100), (3, 150)])
        self.assertEqual([(p["frame"], p["width"], p["hotSpot"]["x"], p["hotSpot"]["y"], p["bitsPerPixel"])
                          for p in info["pages"]],
                         [(f, s, *h, 32) for f in (1, 2, 3) for s, h in ((32, (4, 6)), (48, (6, 9)))])
        # Back to X11: the same images, pixel for pixel, with delays as
        # jiffies hold them (50 ms is 3 jiffies, 50 ms again).
        self.run_ok("convert", self.path("wait.ani"), self.path("again"), "--format", "x11")
        again = xcursor_images(self.path("again"))
        self.assertEqual(sorted(i[:6] for i in again), sorted(i[:6] for i in made))
        self.assertEqual(sorted((i[:2], i[6]) for i in again), sorted((i[:2], i[6]) for i in made))
        # One page per size as a cursor, from the first images.
        self.run_ok("convert", self.path("wait"), self.path("wait.cur"))
        pages = self.info(self.path("wait.cur"))["pages"]
        self.assertEqual([(p["width"], p["hotSpot"]) for p in pages],
                         [(32, {"x": 4, "y": 6}), (48, {"x": 6, "y": 9})])

    # A Windows theme as theme authors ship it: install.inf names each file
    # through [Strings], the folder's names say nothing of the role.
    INSTALL_INF = "\r\n".join([
        "[Version]", 'signature="$CHICAGO$"', "[DefaultInstall]", "AddReg = Scheme.Reg", "[Scheme.Reg]",
        'HKCU,"Control Panel\\Cursors\\Schemes","%SCHEME_NAME%",,'
        '"%10%\\%CUR_DIR%\\%pointer%,,,%10%\\%CUR_DIR%\\%busy%,,%10%\\%CUR_DIR%\\%text%"',
        "[Strings]", 'CUR_DIR = "Cursors\\Blob"', 'SCHEME_NAME = "Blob Theme"', 'pointer = "a1.cur"',
        'busy = "a2.ani"', 'text = "A3.CUR"', ""])

    def windows_theme(self, folder, inf=True):
        os.makedirs(folder)
        picture(self.path("t.png"), 48, (90, 60, 200))
        names = ("a1.cur", "a2.ani", "a3.cur") if inf else ("Normal Select.cur", "Busy.ani", "Text Select.cur")
        self.run_ok("icon", os.path.join(folder, names[0]), self.path("t.png"), "--sizes", "32,48", "--hotspot", "3,4")
        for i, colour in enumerate([(200, 0, 0), (0, 200, 0)]):
            picture(self.path(f"b{i}.png"), 32, colour)
        self.run_ok("animate", os.path.join(folder, names[1]), self.path("b0.png"), self.path("b1.png"),
                    "--hotspot", "16,16", "--rates", "6,12")
        self.run_ok("icon", os.path.join(folder, names[2]), self.path("t.png"), "--sizes", "32", "--cursor")
        if inf:
            os.rename(os.path.join(folder, "a3.cur"), os.path.join(folder, "A3.CUR"))
            with open(os.path.join(folder, "install.inf"), "w", newline="") as f:
                f.write(self.INSTALL_INF)

    def test_themes_both_ways(self):
        for inf in (True, False):
            with self.subTest(install_inf=inf):
                win, x11, back = (self.path(f"{n}-{inf}") for n in ("win", "x11", "back"))
                self.windows_theme(win, inf)
                self.run_ok("theme", win, x11)
                cursors = os.path.join(x11, "cursors")
                self.assertEqual(sorted(n for n in os.listdir(cursors) if not os.path.islink(os.path.join(cursors, n))),
                                 ["left_ptr", "watch", "xterm"])
                for alias, target in (("default", "left_ptr"), ("wait", "watch"), ("text", "xterm")):
                    self.assertEqual(os.readlink(os.path.join(cursors, alias)), target)
                watch = xcursor_images(os.path.join(cursors, "wait"))
                self.assertEqual([i[:6] for i in watch], [(32, 32, 32, 16, 16, 100), (32, 32, 32, 16, 16, 200)])
                arrow = xcursor_images(os.path.join(cursors, "default"))
                self.assertEqual([i[:5] for i in arrow], [(32, 32, 32, 3, 4), (48, 48, 48, 3, 4)])
                with open(os.path.join(x11, "index.theme")) as f:
                    self.assertIn("Name=" + ("Blob Theme" if inf else f"win-{inf}"), f.read())
                # And back: an .ani for the animated cursor, .cur files, an
                # install.inf that names them.
                self.run_ok("theme", x11, back)
                self.assertEqual(sorted(os.listdir(back)), ["Arrow.cur", "IBeam.cur", "Wait.ani", "install.inf"])
                wait = self.info(os.path.join(back, "Wait.ani"))
                self.assertEqual([(s["frame"], s["delayMs"]) for s in wait["steps"]], [(1, 100), (2, 200)])
                again = self.path(f"again-{inf}")
                self.run_ok("theme", back, again)
                self.assertEqual(xcursor_images(os.path.join(again, "cursors", "watch")), watch)
        run = bmpf("theme", self.path("win-True"), self.path("x11-True"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("exists (give --force to replace it)", run.stderr)

    def cursor_set(self):
        """Two animated cursors and a cursor in sub/, as a theme folder holds them."""
        os.makedirs(self.path("sub"))
        for i, colour in enumerate([(200, 0, 0), (0, 200, 0), (0, 0, 200)]):
            picture(self.path(f"c{i}.png"), 48, colour)
        self.run_ok("animate", self.path("sub/busy.ani"), self.path("c0.png"), self.path("c1.png"), "--sizes", "32,48",
                    "--hotspot", "24,12", "--rates", "6,12")
        self.run_ok("animate", self.path("sub/wait.ani"), self.path("c0.png"), self.path("c1.png"),
                    self.path("c2.png"), "--sequence", "3,1,2,1", "--rates", "3,6,9,12")
        self.run_ok("icon", self.path("sub/arrow.cur"), self.path("c2.png"), "--sizes", "32", "--hotspot", "2,3")
        return [self.path(f"sub/{n}") for n in ("busy.ani", "wait.ani", "arrow.cur")]

    def files(self, folder):
        """{name below folder: bytes} of every file under it."""
        out = {}
        for root, _, names in os.walk(folder):
            for name in names:
                with open(os.path.join(root, name), "rb") as f:
                    out[os.path.relpath(os.path.join(root, name), folder)] = f.read()
        return out

    def report(self, path):
        with open(path) as f:
            return sorted((line["input"], line["output"], line["status"]) for line in map(json.loads, f))

    def test_batches_both_ways(self):
        inputs = self.cursor_set()
        # Each batch output is the file one conversion writes, as libXcursor reads it.
        self.run_ok("convert", *inputs, "-o", self.path("x11"), "--format", "x11", "--report", self.path("r.json"))
        self.assertEqual(sorted(os.listdir(self.path("x11"))), ["arrow", "busy", "wait"])
        for stem, source in zip(("busy", "wait", "arrow"), inputs):
            self.run_ok("convert", source, self.path(stem), "--format", "x11")
            self.assertEqual(xcursor_images(self.path(f"x11/{stem}")), xcursor_images(self.path(stem)))
        busy = xcursor_images(self.path("x11/busy"))
        self.assertEqual([i[:6] for i in busy], [(32, 32, 32, 16, 8, 100), (48, 48, 48, 24, 12, 100),
                                                 (32, 32, 32, 16, 8, 200), (48, 48, 48, 24, 12, 200)])
        self.assertEqual([i[5] for i in xcursor_images(self.path("x11/wait"))], [50, 100, 150, 200])
        self.assertEqual([i[:5] for i in xcursor_images(self.path("x11/arrow"))], [(32, 32, 32, 2, 3)])
        self.assertEqual(self.report(self.path("r.json")),
                         sorted((i, self.path(f"x11/{s}"), "converted") for i, s in zip(inputs, ("busy", "wait", "arrow"))))
        # Back, as animated cursors (--format ani) and as cursors (--format cur).
        x11 = [self.path(f"x11/{s}") for s in ("busy", "wait", "arrow")]
        self.run_ok("convert", *x11, "-o", self.path("ani"), "--format", "ani", "--report", self.path("r2.json"))
        self.assertEqual(sorted(os.listdir(self.path("ani"))), ["arrow.ani", "busy.ani", "wait.ani"])
        self.assertEqual([r[2] for r in self.report(self.path("r2.json"))], ["converted"] * 3)
        for stem, source in zip(("busy", "wait"), inputs):
            have, want = self.info(self.path(f"ani/{stem}.ani")), self.info(source)
            # The sequence is unrolled: one frame per step, each step's frame and delay as the source shows it.
            self.assertEqual([s["delayMs"] for s in have["steps"]], [s["delayMs"] for s in want["steps"]])
            self.assertEqual(sorted((p["width"], p["hotSpot"]["x"], p["hotSpot"]["y"]) for p in have["pages"]),
                             sorted((p["width"], p["hotSpot"]["x"], p["hotSpot"]["y"])
                                    for s in want["steps"] for p in want["pages"] if p["frame"] == s["frame"]))
        self.run_ok("convert", *x11, "-o", self.path("cur"), "--format", "cur")
        self.assertEqual([(p["width"], p["hotSpot"]) for p in self.info(self.path("cur/busy.cur"))["pages"]],
                         [(32, {"x": 16, "y": 8}), (48, {"x": 24, "y": 12})])
        # Two shards write what one batch writes, each its own share.
        for sources, fmt, whole in ((inputs, "x11", "x11"), (x11, "ani", "ani")):
            with self.subTest(format=fmt):
                for k in (0, 1):
                    self.run_ok("convert", *sources, "-o", self.path(f"shards-{fmt}"), "--format", fmt,
                                "--shard", f"{k}/2", "--report", self.path(f"s{k}.json"))
                self.assertEqual(self.files(self.path(f"shards-{fmt}")), self.files(self.path(whole)))
                self.assertEqual([len(self.report(self.path(f"s{k}.json"))) for k in (0, 1)], [2, 1])
        # --keep-paths writes through the output's folder, as a page conversion does.
        self.run_ok("convert", *inputs, "-o", self.path("kept"), "--format", "x11", "--keep-paths",
                    "--base", self.dir)
        self.assertEqual(self.files(self.path("kept")), {f"sub/{n}": b for n, b in self.files(self.path("x11")).items()})
        # A link at an output's name there is not written through, even with --force.
        os.makedirs(self.path("linked/sub"))
        with open(self.path("outside"), "w") as f:
            f.write("outside")
        os.symlink(self.path("outside"), self.path("linked/sub/busy"))
        run = bmpf("convert", inputs[0], "-o", self.path("linked"), "--format", "x11", "--keep-paths", "--base",
                   self.dir, "--force")
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("is a symlink, which this output is never written through", run.stderr)
        with open(self.path("outside")) as f:
            self.assertEqual(f.read(), "outside")

    def test_batch_refusals(self):
        inputs = self.cursor_set()
        self.run_ok("convert", inputs[0], self.path("busy"), "--format", "x11")
        # A file of the wrong side fails alone, in the report; the others are converted.
        for args, failed, words in [
            ([inputs[1], self.path("busy"), "--format", "x11"], self.path("busy"), "is an X11 cursor already"),
            ([self.path("busy"), inputs[1], "--format", "ani"], inputs[1], "is not an X11 cursor"),
            ([self.path("busy"), inputs[2], "--format", "png"], self.path("busy"),
             "is an X11 cursor, converted whole to an animated cursor (--format ani)"),
            ([self.path("busy"), inputs[2], "--format", "cur", "--page", "1"], self.path("busy"),
             "--page does not apply between Windows and X11 cursors"),
        ]:
            with self.subTest(args=args):
                out = self.path("out-" + args[-1])
                run = bmpf("convert", *args, "-o", out, "--report", self.path("r.json"))
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(words, run.stderr)
                statuses = {line[0]: line[2] for line in self.report(self.path("r.json"))}
                self.assertEqual(statuses, {a: "failed" if a == failed else "converted" for a in args[:2]})
                self.assertEqual(len(os.listdir(out)), 1)
        # A PNG in a --format cur batch is still a page made a cursor.
        self.run_ok("convert", self.path("busy"), self.path("c0.png"), "-o", self.path("mixed"), "--format", "cur")
        self.assertEqual([p["width"] for p in self.info(self.path("mixed/busy.cur"))["pages"]], [32, 48])
        self.assertEqual([p["width"] for p in self.info(self.path("mixed/c0.cur"))["pages"]], [48])
        for args in (["--page", "1"], ["--frame", "2"], ["--depth", "8"]):
            with self.subTest(args=args):
                run = bmpf("convert", *inputs, "-o", self.path("never"), "--format", "x11", *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(args[0] + " does not apply between Windows and X11 cursors", run.stderr)
                self.assertFalse(os.path.exists(self.path("never")))

    def test_refusals(self):
        picture(self.path("pic.png"), 32, (10, 20, 30))
        self.run_ok("icon", self.path("p.cur"), self.path("pic.png"), "--cursor")
        self.run_ok("convert", self.path("p.cur"), self.path("p"), "--format", "x11")
        broken = self.path("broken.ani")
        with open(broken, "wb") as f:
            f.write(ani_files.ani([b"\0\0\3\0" + bytes(40)]))
        for args, words in [
            (["convert", self.path("p"), self.path("p.png")], "an X11 cursor converts to an animated cursor (.ani)"),
            (["convert", self.path("p"), self.path("q"), "--format", "x11"], "is an X11 cursor already"),
            (["convert", broken, self.path("q"), "--format", "x11"], "frame 1 is not an icon or cursor file"),
        ]:
            with self.subTest(args=args):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(self.path("q")) or os.path.exists(self.path("p.png")))
        run = bmpf("convert", self.path("p.cur"), self.path("q"), "--format", "x11", "--page", "1")
        self.assertEqual(run.returncode, 2, run.stderr)


if __name__ == "__main__":
    ARGS, argv = bmpf_support.parse_args()
    unittest.main(argv=argv)
