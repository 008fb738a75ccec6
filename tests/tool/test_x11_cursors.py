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
import tempfile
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
class X11CursorTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_ok(self, *args):
        run = bmpf(*args)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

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
