"""bmpf on animated cursors (.ani): info, extract, convert --frame and sheet
on files built chunk by chunk (ani_files.py) from cursors bmpf makes,
checked against gdk-pixbuf's ANI loader (every step's frame, pixels and
delay), and the faults of real files: those read anyway, and those refused
in words. Run with Debian's python3 (it has Pillow and gi)."""
import json
import os
import subprocess
import unittest

import ani_files
import bmpf_support

from PIL import Image

try:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib
    HAVE_GDK = "ani" in [f.get_name() for f in GdkPixbuf.Pixbuf.get_formats()]
except (ImportError, ValueError):
    HAVE_GDK = False

ARGS = None


def bmpf(*args):
    return subprocess.run([ARGS.bmpf, *map(str, args)], capture_output=True, text=True)


# Frame colours: each frame a flat colour over a transparent border, with
# partial alpha so that every page is 32-bit and gdk-pixbuf reads it as bmpf does.
COLOURS = [(200, 30, 30, 200), (30, 200, 30, 200), (30, 30, 200, 200), (200, 200, 30, 200)]


def frame_picture(path, colour, size=64):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    im.paste(colour, (size // 8, size // 8, size - size // 8, size - size // 8))
    im.save(path)


class AniTest(bmpf_support.FolderTest):
    def cursors(self, count, sizes="32,48", hotspot=lambda i: (2 * i + 1, 3 * i + 2)):
        """`count` cursor files of frame colours at `sizes`, frame i's hot
        spot hotspot(i) at 32 pixels (the pages scale it); their bytes."""
        frames = []
        for i in range(count):
            frame_picture(self.path(f"c{i}.png"), COLOURS[i])
            x, y = hotspot(i)
            self.run_ok("icon", self.path(f"c{i}.cur"), self.path(f"c{i}.png"), "--force", "--sizes", sizes,
                        *sum((["--hotspot", f"{x * int(s) // 32},{y * int(s) // 32}"] for s in sizes.split(",")), []))
            with open(self.path(f"c{i}.cur"), "rb") as f:
                frames.append(f.read())
        return frames

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def info(self, path):
        return json.loads(self.run_ok("info", "--json", path).stdout)[0]

    # A sequenced file of 3 frames and 5 steps, its header before its INFO
    # list (gdk-pixbuf's loader takes no other order).
    def sequenced(self):
        frames = self.cursors(3)
        return self.write("busy.ani", ani_files.ani(
            frames, rates=[6, 12, 3, 30, 1], sequence=[0, 1, 2, 1, 0], title=b"Busy", author=b"bmpf tests",
            order=("anih", "info", "rate", "seq", "fram")))

    def test_info_shows_steps_frames_and_pages(self):
        ani = self.sequenced()
        got = self.info(ani)
        self.assertEqual((got["formatName"], got["title"], got["author"], got["frameCount"]),
                         ("Windows animated cursor", "Busy", "bmpf tests", 3))
        self.assertEqual([(s["frame"], s["rate"], s["delayMs"]) for s in got["steps"]],
                         [(1, 6, 100), (2, 12, 200), (3, 3, 50), (2, 30, 500), (1, 1, 16)])
        self.assertEqual([(p["frame"], p["page"], p["width"], p["bitsPerPixel"], p["hotSpot"]) for p in got["pages"]],
                         [(f + 1, n + 1, s, 32, {"x": (2 * f + 1) * s // 32, "y": (3 * f + 2) * s // 32})
                          for f in range(3) for n, s in enumerate((32, 48))])
        self.assertEqual(got["readAnyway"], [])
        text = self.run_ok("info", ani).stdout
        self.assertIn('3 frames, 5 steps, title "Busy", author "bmpf tests"', text)
        self.assertIn("step 4: frame 2, 500 ms", text)
        self.assertIn("page 2: 48 x 48, 32 bits, hot spot 4,7", text)

    @unittest.skipUnless(HAVE_GDK, "gdk-pixbuf with its ANI loader (python3-gi, gir1.2-gdkpixbuf-2.0) is not installed")
    def test_gdk_pixbuf_shows_the_same_steps(self):
        ani = self.sequenced()
        got = self.info(ani)
        anim = GdkPixbuf.PixbufAnimation.new_from_file(ani)
        now = GLib.TimeVal()
        now.tv_sec, ms = 1000, 1000 * 1000
        it = anim.get_iter(now)
        for step in got["steps"] + got["steps"][:1]:  # and round again
            with self.subTest(step=step["step"]):
                shown = it.get_pixbuf()
                self.assertEqual(it.get_delay_time(), step["delayMs"])
                # gdk-pixbuf shows a frame's largest page.
                png = self.path(f"step{step['step']}.png")
                self.run_ok("convert", ani, png, "--frame", step["frame"], "--page", 2, "--force")
                want = Image.open(png).convert("RGBA")
                self.assertEqual((shown.get_width(), shown.get_height()), want.size)
                have = Image.frombytes("RGBA", want.size, shown.get_pixels(), "raw", "RGBA", shown.get_rowstride())
                self.assertEqual(list(have.getdata()), list(want.getdata()))
            ms += it.get_delay_time()
            now.tv_sec, now.tv_usec = ms // 1000, ms % 1000 * 1000
            it.advance(now)

    def test_extract_writes_every_frame_and_the_timing(self):
        ani = self.sequenced()
        out = self.path("pages")
        run = self.run_ok("extract", ani, out)
        names = sorted(os.listdir(out))
        self.assertEqual(names, sorted(
            [f"busy-frame{f + 1}-{n + 1}-{s}x{s}-hotspot{(2 * f + 1) * s // 32},{(3 * f + 2) * s // 32}.png"
             for f in range(3) for n, s in enumerate((32, 48))] + ["busy-timing.json"]))
        self.assertEqual(sorted(os.path.basename(p) for p in run.stdout.split()), names)
        with open(os.path.join(out, "busy-timing.json")) as f:
            timing = json.load(f)
        got = self.info(ani)
        self.assertEqual((timing["steps"], timing["title"], timing["defaultRate"]), (got["steps"], "Busy", 6))
        # A frame's page is the cursor's page it was made from.
        self.run_ok("convert", self.path("c1.cur"), self.path("c1-48.png"), "--page", 2)
        self.assertEqual(Image.open(os.path.join(out, "busy-frame2-2-48x48-hotspot4,7.png")).tobytes(),
                         Image.open(self.path("c1-48.png")).tobytes())
        # One frame, pages of one size.
        run = self.run_ok("extract", ani, self.path("one"), "--frame", 3, "--size", 32)
        self.assertEqual(sorted(os.listdir(self.path("one"))), ["busy-frame3-1-32x32-hotspot5,8.png", "busy-timing.json"])

    def test_sheet_draws_the_steps_in_order(self):
        ani = self.sequenced()
        sheet = self.path("sheet.png")
        run = self.run_ok("sheet", ani, sheet)
        self.assertIn("5 steps", run.stdout)
        im = Image.open(sheet).convert("RGB")
        # Across the cells' middle row, each frame's colour (over the
        # checkerboard) stands where its step is.
        y = next(y for y in range(im.height) if any(self.frame_of(im.getpixel((x, y))) is not None for x in range(im.width)))
        seen = []
        for x in range(im.width):
            f = self.frame_of(im.getpixel((x, y + 20)))
            if f is not None and (not seen or seen[-1][0] != f or x - seen[-1][1] > 1):
                seen.append((f, x))
            elif f is not None:
                seen[-1] = (f, x)
        self.assertEqual([f for f, _ in seen], [0, 1, 2, 1, 0])

    @staticmethod
    def frame_of(pixel):
        """The frame whose colour dominates a sheet pixel, None for grey or white."""
        r, g, b = pixel
        if max(r, g, b) - min(r, g, b) < 60:
            return None
        return [(1, 0, 0), (0, 1, 0), (0, 0, 1)].index(tuple(int(c == max(r, g, b)) for c in (r, g, b))) \
            if sorted((r, g, b)).count(max(r, g, b)) == 1 else None

    def test_convert_takes_one_frame(self):
        frames = self.cursors(2)
        ani = self.write("two.ani", ani_files.ani(frames))
        self.run_ok("convert", ani, self.path("f2.cur"), "--frame", 2, "--page", 1)
        got = json.loads(self.run_ok("info", "--json", self.path("f2.cur")).stdout)[0]["pages"]
        self.assertEqual([(p["width"], p["hotSpot"]) for p in got], [(32, {"x": 3, "y": 5})])
        for args, words in [
            (["convert", ani, self.path("x.png"), "--frame", 3], "no frame 3 (it has 2 frames)"),
            (["convert", self.path("c0.cur"), self.path("x.png"), "--frame", 1], "--frame is for animated cursors"),
            (["extract", ani, self.path("x"), "--frame", 5], "no frame 5 (it has 2 frames)"),
            (["icon", self.path("x.ico"), ani], "an animated cursor (.ani), whose frames this command does not take"),
        ]:
            with self.subTest(args=args[0]):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(self.path("x.png")) or os.path.exists(self.path("x")))

    def test_animate_writes_frames_steps_and_text(self):
        for i, colour in enumerate(COLOURS[:3]):
            frame_picture(self.path(f"p{i}.png"), colour, size=64)
        ani = self.path("made.ani")
        run = self.run_ok("animate", ani, *(self.path(f"p{i}.png") for i in range(3)), "--sizes", "32,48,64",
                          "--hotspot", "32,16", "--rates", "3,6,9,12", "--sequence", "1,2,3,2",
                          "--title", "Wait", "--author", "Me")
        self.assertIn("animated cursor of 3 frames, 4 steps", run.stdout)
        got = self.info(ani)
        self.assertEqual((got["title"], got["author"], got["readAnyway"]), ("Wait", "Me", []))
        self.assertEqual([(s["frame"], s["rate"]) for s in got["steps"]], [(1, 3), (2, 6), (3, 9), (2, 12)])
        # The hot spot is given at 64 pixels and scaled with each page.
        self.assertEqual({(p["width"], p["hotSpot"]["x"], p["hotSpot"]["y"]) for p in got["pages"]},
                         {(32, 16, 8), (48, 24, 12), (64, 32, 16)})
        self.assertEqual(len(got["pages"]), 9)
        # Every page is the frame's picture at that size, as bmpf icon makes it.
        self.run_ok("icon", self.path("p1.cur"), self.path("p1.png"), "--sizes", "32,48,64", "--hotspot", "16,8",
                    "--hotspot", "24,12", "--hotspot", "32,16")
        for page in (1, 2, 3):
            self.run_ok("convert", ani, self.path("a.png"), "--frame", 2, "--page", page, "--force")
            self.run_ok("convert", self.path("p1.cur"), self.path("b.png"), "--page", page, "--force")
            self.assertEqual(Image.open(self.path("a.png")).tobytes(), Image.open(self.path("b.png")).tobytes())
        if HAVE_GDK:
            anim = GdkPixbuf.PixbufAnimation.new_from_file(ani)
            self.assertEqual((anim.get_width(), anim.get_height()), (64, 64))
            self.assertEqual(anim.get_iter(None).get_delay_time(), 50)

    def test_animate_keeps_cursor_frames_and_takes_an_ani(self):
        frames = self.cursors(2)
        first = self.write("first.ani", ani_files.ani(frames, rates=[1, 2]))
        ani = self.path("joined.ani")
        self.run_ok("animate", ani, self.path("c1.cur"), first, "--rate", 10)
        with open(ani, "rb") as f:
            data = f.read()
        # A cursor frame with nothing asked of it is stored byte for byte.
        for frame in (frames[1], frames[0], frames[1]):
            self.assertIn(b"icon" + len(frame).to_bytes(4, "little") + frame, data)
        got = self.info(ani)
        self.assertEqual([(s["frame"], s["rate"]) for s in got["steps"]], [(1, 10), (2, 10), (3, 10)])
        for args, words in [
            (["--sequence", "1,4"], "--sequence names frame 4 of 3 frames"),
            (["--rates", "1,2"], "--rates gives 2 rates for 3 steps"),
            (["--sizes", "32,300"], "--sizes needs sizes, 1 to 256"),
        ]:
            with self.subTest(args=args):
                run = bmpf("animate", self.path("x.ani"), self.path("c1.cur"), first, *args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(self.path("x.ani")))
        run = bmpf("animate", ani, self.path("c1.cur"))
        self.assertEqual((run.returncode, run.stderr), (1, f"bmpf: {ani}: exists (give --force to replace it)\n"))

    def test_edits_in_place(self):
        new = self.cursors(1, sizes="32", hotspot=lambda i: (9, 9))[0]
        self.write("new.cur", new)
        frames = self.cursors(3)
        ani = self.write("e.ani", ani_files.ani(frames, rates=[2, 4, 6], title=b"T"))
        inode = os.stat(ani).st_ino

        def steps():
            got = self.info(ani)
            return [(s["frame"], s["rate"]) for s in got["steps"]], got["title"]

        def frame_bytes():
            with open(ani, "rb") as f:
                data = f.read()
            return [f for f in frames + [new] if b"icon" + len(f).to_bytes(4, "little") + f in data]

        self.run_ok("animate", ani, self.path("new.cur"), "--insert", 2)
        self.assertEqual(steps(), ([(1, 2), (2, 6), (3, 4), (4, 6)], "T"))  # the new step at the default rate
        self.assertEqual(len(frame_bytes()), 4)
        self.run_ok("animate", ani, "--delete", 1)
        self.assertEqual(steps(), ([(1, 6), (2, 4), (3, 6)], "T"))
        self.run_ok("animate", ani, self.path("c0.cur"), "--replace", 3)
        self.assertTrue(frame_bytes() == [frames[0], frames[1], new], "frames 1 and 2 of 3 kept, frame 3 replaced")
        self.run_ok("animate", ani, "--sequence", "3,1,3", "--rates", "1,2,3", "--title", "U")
        self.assertEqual(steps(), ([(3, 1), (1, 2), (3, 3)], "U"))
        # In a sequenced file a new frame is in no step, and said to be.
        run = self.run_ok("animate", ani, self.path("c2.cur"), "--insert", 4)
        self.assertIn("frame 4 is in no step", run.stderr)
        self.assertEqual(steps(), ([(3, 1), (1, 2), (3, 3)], "U"))
        self.assertEqual(os.stat(ani).st_ino, inode)
        with open(ani, "rb") as f:
            before = f.read()
        for args, words in [
            (["--delete", 5], "no frame 5 (it has 4 frames)"),
            (["--insert", 9, self.path("c0.cur")], "no frame 9"),
            (["--rates", "1,2"], "--rates gives 2 rates for 3 steps"),
            (["--sequence", "1,7"], "--sequence names frame 7 of 4 frames"),
            (["--replace", 1, self.path("missing.png")], "missing.png"),
        ]:
            with self.subTest(args=args):
                run = bmpf("animate", ani, *args)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(words, run.stderr)
                with open(ani, "rb") as f:
                    self.assertEqual(f.read(), before)
        one = self.write("one.ani", ani_files.ani(frames[:1]))
        run = bmpf("animate", one, "--delete", 1)
        self.assertIn("cannot delete the only frame", run.stderr)

    def test_the_common_switches_reach_animate(self):
        # A 1-bit frame loses the partial alpha: a warning, or with --strict an error.
        frame_picture(self.path("f.png"), COLOURS[0])
        ani, frame = self.path("s.ani"), self.path("f.png")
        for switch, status, words in [
            (None, 0, "f.png: warning: page 1: partial transparency made all or nothing"),
            ("-q", 0, None),
            ("--strict", 1, "f.png: partial transparency made all or nothing"),
        ]:
            with self.subTest(switch=switch):
                run = bmpf("animate", ani, frame, "--depth", 1, "--force", *([switch] if switch else []))
                self.assertEqual(run.returncode, status, run.stderr)
                if words:
                    self.assertIn(words, run.stderr)
                    self.assertIn("(--strict)" if status else "warning", run.stderr)
                else:
                    self.assertEqual(run.stderr, "")
        with open(ani, "rb") as f:
            before = f.read()
        for switch, status, words in [
            (None, 1, "s.ani: exists (give --force to replace it)"),
            ("-n", 0, "s.ani: exists; skipped (-n)"),
        ]:
            with self.subTest(switch=switch):
                run = bmpf("animate", ani, frame, *([switch] if switch else []))
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(words, run.stderr)
                with open(ani, "rb") as f:
                    self.assertEqual(f.read(), before)
        # An edit's warning (a frame in no step) is silenced by -q too.
        self.run_ok("animate", ani, frame, "--sequence", 1, "--force")
        self.assertEqual(self.run_ok("animate", ani, frame, "--insert", 2, "-q").stderr, "")
        self.assertIn("frame 3 is in no step", self.run_ok("animate", ani, frame, "--insert", 3).stderr)

    def test_compact_rewrites_what_was_read(self):
        frames = self.cursors(2)
        damaged = ani_files.ani(frames, riff_size=7, steps=0, rates=[5, 7], title=b"x") + b"junk"
        ani = self.write("d.ani", damaged)
        before = self.info(ani)
        self.assertNotEqual(before["readAnyway"], [])
        self.run_ok("compact", ani)
        after = self.info(ani)
        self.assertEqual(after["readAnyway"], [])
        for key in ("steps", "pages", "title", "frameCount"):
            self.assertEqual(after[key], before[key])
        with open(ani, "rb") as f:
            data = f.read()
        self.assertEqual(int.from_bytes(data[4:8], "little"), len(data) - 8)

    def test_faults_of_real_files(self):
        two_pages = self.cursors(1)[0]
        frames = self.cursors(3, sizes="32")
        odd = frames[0] + b"\x00"  # a frame of odd size, padded or not
        accepted = [
            # (what, bytes, frames of the steps, words that say what was read anyway)
            ("RIFF size too small", ani_files.ani(frames, riff_size=100), [0, 1, 2], "the RIFF size says 108 bytes"),
            ("RIFF size past the end", ani_files.ani(frames, riff_size=1 << 30), [0, 1, 2], "the RIFF size says"),
            ("odd frame unpadded", ani_files.ani([odd, frames[1]], pad=False), [0, 1], "lacks its pad byte"),
            ("odd frame padded", ani_files.ani([odd, frames[1]]), [0, 1], None),
            ("no rate, no seq", ani_files.ani(frames, order=("anih", "fram")), [0, 1, 2], None),
            ("header steps 0", ani_files.ani(frames, steps=0), [0, 1, 2], "counts 0 steps; 3 are read"),
            ("header steps past the sequence", ani_files.ani(frames, sequence=[2, 1], steps=7), [2, 1],
             "counts 7 steps; its seq chunk 2"),
            ("header steps fewer than the sequence", ani_files.ani(frames, sequence=[2, 1, 0, 1], steps=2), [2, 1], None),
            ("header steps past the frames", ani_files.ani(frames, steps=5), [0, 1, 2, 2, 2],
             "2 steps show a frame past the last (3 frames); the last is shown"),
            ("sequence past the last frame", ani_files.ani(frames, sequence=[0, 3]), [0, 2], "1 step shows a frame past"),
            ("header frames too many", ani_files.ani(frames, header_frames=9), [0, 1, 2], "counts 9 frames; it holds 3"),
            ("header frames too few", ani_files.ani(frames, header_frames=2), [0, 1, 1], "counts 2 frames; it holds 3"),
            ("seq without its flag", ani_files.ani(frames, sequence=[2, 2, 2], flags=1), [0, 1, 2],
             "the anih flags do not ask for one"),
            ("fewer rates than steps", ani_files.ani(frames, rates=[30]), [0, 1, 2], "1 rate for 3 steps"),
            ("bytes after the last chunk", ani_files.ani(frames) + b"\x01\x02\x03", [0, 1, 2],
             "3 bytes after the last whole chunk"),
        ]
        for what, data, steps, words in accepted:
            with self.subTest(what):
                got = self.info(self.write("f.ani", data))
                self.assertEqual([s["frame"] - 1 for s in got["steps"]], steps)
                if words:
                    self.assertTrue(any(words in w for w in got["readAnyway"]), got["readAnyway"])
                else:
                    self.assertEqual(got["readAnyway"], [])
        not_icon = b"\0\0\3\0" + bytes(40)
        refused = [
            ("no header", ani_files.ani(frames, order=("fram",)), "no anih header chunk"),
            ("short header", ani_files.ani(frames, order=("fram",)).replace(b"ACON", b"ACON" + ani_files.chunk(b"anih", bytes(20)), 1),
             "anih header chunk is 20 bytes, not 36"),
            ("raw bitmap frames", ani_files.ani(frames, flags=0), "frames are raw bitmaps"),
            ("no frames", ani_files.ani([]), "no frames"),
            ("a frame that is no icon", ani_files.ani([frames[0], not_icon]), "frame 2 is not an icon or cursor file"),
            ("a frame's page list cut short", ani_files.ani([frames[0], two_pages[:30]]),
             "frame 2 is a broken cursor: its page list is cut short"),
            ("a rate table past the step limit", ani_files.ani(frames, rates=[1] * 65537), "more than 65536 steps"),
            ("more steps than bmpf reads", ani_files.ani(frames, steps=65537), "more than 65536 steps"),
        ]
        for what, data, words in refused:
            with self.subTest(what):
                path = self.write("f.ani", data)
                for args in (["info", path], ["convert", path, self.path("x.png")], ["sheet", path, self.path("x.png")]):
                    run = bmpf(*args)
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                    self.assertTrue(run.stderr.startswith(f"bmpf: {path}: an animated cursor that bmpf does not read: "))
                    self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(self.path("x.png")))


if __name__ == "__main__":
    ARGS, argv = bmpf_support.parse_args()
    unittest.main(argv=argv)
