"""bmpf on a full file system: a small tmpfs mounted for the test. Every
write that does not fit fails with exit status 1, leaves the file it edits
byte-identical, writes no output and leaves no temporary file. Needs root to
mount; exits 77 (skipped) with the reason when it cannot. Run with Debian's
python3 (it has Pillow)."""
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, parse_args

SKIPPED = 77
MOUNT = None


def fill(folder, leave):
    """Fills the file system of `folder` up to `leave` free bytes."""
    filler = os.path.join(folder, "filler")
    with open(filler, "ab") as f:
        while True:
            st = os.statvfs(folder)
            free = st.f_bavail * st.f_frsize
            if free <= leave:
                break
            try:
                f.write(bytes(min(free - leave, 1 << 20)))
                f.flush()
            except OSError:
                break


class FullDiskTest(unittest.TestCase):
    def setUp(self):
        for name in os.listdir(MOUNT):
            os.remove(os.path.join(MOUNT, name))
        self.work = tempfile.TemporaryDirectory()
        self.big = os.path.join(self.work.name, "big.png")
        Image.effect_noise((200, 200), 80).convert("RGB").save(self.big)  # 120 KB at 24 bits
        self.icon = os.path.join(MOUNT, "app.ico")
        small = os.path.join(self.work.name, "small.png")
        Image.effect_noise((32, 32), 80).convert("RGB").save(small)
        run = bmpf("icon", self.icon, small, small, "--depth", "24")
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.icon, "rb") as f:
            self.old = f.read()

    def tearDown(self):
        self.work.cleanup()

    def assert_untouched(self, run, *absent):
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
        with open(self.icon, "rb") as f:
            self.assertEqual(f.read(), self.old)
        for name in absent:
            self.assertFalse(os.path.exists(os.path.join(MOUNT, name)), name)
        self.assertEqual([p for p in os.listdir(MOUNT) if "bmpf-" in p or ".part" in p], [])

    def test_an_insert_that_does_not_fit(self):
        for leave in (0, 8 << 10, 40 << 10, 100 << 10):
            with self.subTest(free=leave):
                fill(MOUNT, leave)
                run = bmpf("convert", self.big, self.icon, "--insert", "--depth", "24", "--page", "1")
                self.assert_untouched(run)
                os.remove(os.path.join(MOUNT, "filler"))

    def test_a_delete_without_room_for_the_working_copy(self):
        fill(MOUNT, 0)
        self.assert_untouched(bmpf("delete-page", self.icon, "1"))

    def test_new_outputs_that_do_not_fit(self):
        fill(MOUNT, 16 << 10)
        # A transparent input goes to a bmp through bmpf's own 32-bit writer.
        alpha = os.path.join(self.work.name, "alpha.png")
        with Image.open(self.big) as im:
            rgba = im.convert("RGBA")
        rgba.putalpha(128)
        rgba.save(alpha)
        for source, out, options in ((self.big, "big.png", []), (self.big, "big.bmp", ["--depth", "24"]),
                                     (self.big, "big.ico", ["--depth", "24"]), (alpha, "alpha.bmp", [])):
            with self.subTest(out=out):
                run = bmpf("convert", source, os.path.join(MOUNT, out), *options)
                self.assert_untouched(run, out)
                self.assertIn("(disk full?)", run.stderr)
        # One file at a time: side by side, the big output's partial file
        # may hold the room the small one needs while both are written.
        folder = os.path.join(MOUNT, "out")
        run = bmpf("convert", self.big, self.icon, "-o", folder, "--format", "bmp", "--depth", "24", "-j", "1")
        self.assertIn("converted 1, failed 1", run.stdout, run.stderr)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(sorted(os.listdir(folder)), ["app.bmp"])

    def test_an_edit_that_fits(self):
        run = bmpf("delete-page", self.icon, "2")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(os.listdir(MOUNT), ["app.ico"])


def main():
    global MOUNT
    _, argv = parse_args()
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs needs root")
        return SKIPPED
    MOUNT = tempfile.mkdtemp(prefix="bmpf-full-disk-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=384k", "tmpfs", MOUNT], capture_output=True, text=True)
    if mounted.returncode != 0:
        os.rmdir(MOUNT)
        print(f"skipped: cannot mount a tmpfs: {mounted.stderr.strip()}")
        return SKIPPED
    try:
        result = unittest.main(argv=argv, exit=False).result
        return 0 if result.wasSuccessful() else 1
    finally:
        subprocess.run(["umount", MOUNT])
        os.rmdir(MOUNT)


if __name__ == "__main__":
    sys.exit(main())
