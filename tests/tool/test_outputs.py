"""No output of bmpf replaces what it may not: a table of every command that
writes a new file against the files it may meet at its output's name (a
read-only file, a read-only folder, a symlink to a file of two hard links,
a file of another user, the command's own input). Each case runs as an
ordinary user (nobody, through setpriv, when the test runs as root) in a
fresh folder, and checks the outcome (refused with its words, or written
keeping the file's mode, links and identity) and that nothing else in the
folder changed. Run with Debian's python3 (it has Pillow)."""
import hashlib
import io
import os
import shutil
import stat
import sys
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, parse_args

SKIP_CODE = 77

# Each command with the output it writes, relative to the case's folder.
# extract and icon get --force: what is tested is the file at the name,
# not their refusal of any existing one.
COMMANDS = {
    "convert": (["convert", "in.png", "out.png"], "out.png"),
    "icon": (["icon", "out.ico", "in.png", "--force"], "out.ico"),
    "sheet": (["sheet", "in.ico", "out.png"], "out.png"),
    "extract": (["extract", "in.png", "pages", "--force"], "pages/in-1-8x6.png"),
    "convert -o": (["convert", "in.png", "-o", "pages"], "pages/in.png"),
}
# The same commands with their output named as their own input.
ONTO_INPUT = {
    "convert": ["convert", "in.png", "./in.png"],
    "icon": ["icon", "in.ico", "in.ico", "--force"],
    "sheet": ["sheet", "in.png", "in.png"],
    "extract": ["extract", "in.png", "pages", "--force"],  # pages/in-1-8x6.png is a link to in.png
    "convert -o": ["convert", "in.png", "-o", ".", "--format", "png"],
}
OLD = b"the old bytes of the output\n"


def png_bytes():
    im = Image.new("RGBA", (8, 6))
    im.putdata([((x * 30) & 255, (y * 40) & 255, 90, 255) for y in range(6) for x in range(8)])
    out = io.BytesIO()
    im.save(out, "PNG")
    return out.getvalue()


def ico_bytes():
    out = io.BytesIO()
    Image.new("RGBA", (16, 16), (10, 200, 30, 255)).save(out, "ICO", sizes=[(16, 16)])
    return out.getvalue()


def as_user():
    """The command prefix that runs bmpf as an ordinary user."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def snapshot(folder):
    """{path: (kind, mode, inode, links, owner, digest)} of all under folder."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            digest = None
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            elif stat.S_ISLNK(st.st_mode):
                digest = os.readlink(path)
            seen[os.path.relpath(path, folder)] = (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), st.st_ino,
                                                   st.st_nlink, st.st_uid, digest)
    return seen


class OutputTargetTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)  # the user reaches the link's absolute target through it
        self.user_ids = (0, 0)
        if os.geteuid() == 0:
            import pwd
            nobody = pwd.getpwnam("nobody")
            self.user_ids = (nobody.pw_uid, nobody.pw_gid)
        else:
            self.user_ids = (os.geteuid(), os.getegid())

    def tearDown(self):
        for root, dirs, _ in os.walk(self.tmp.name):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o777)
        self.tmp.cleanup()

    def folder(self, case):
        """A fresh folder the user owns, with the inputs in it."""
        d = os.path.join(self.tmp.name, case.replace(" ", "_"))
        os.makedirs(os.path.join(d, "pages"))
        for name, data in (("in.png", png_bytes()), ("in.ico", ico_bytes())):
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        for root, dirs, files in os.walk(d):
            for name in dirs + files + ["."]:
                os.chown(os.path.join(root, name), *self.user_ids)
        return d

    def run_bmpf(self, d, args):
        return bmpf(*args, under=as_user(), cwd=d)

    def assert_refused(self, run, words):
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
        self.assertIn(words, run.stderr)

    def test_a_read_only_file_is_refused(self):
        for what, (args, out) in COMMANDS.items():
            with self.subTest(what):
                d = self.folder("ro-file " + what)
                path = os.path.join(d, out)
                with open(path, "wb") as f:
                    f.write(OLD)
                os.chown(path, *self.user_ids)
                os.chmod(path, 0o444)
                before = snapshot(d)
                run = self.run_bmpf(d, args)
                self.assert_refused(run, f"{out}: cannot write: permission denied")
                self.assertEqual(snapshot(d), before)

    def test_a_read_only_folder_is_refused(self):
        for what, (args, out) in COMMANDS.items():
            with self.subTest(what):
                d = self.folder("ro-folder " + what)
                folder = os.path.dirname(os.path.join(d, out))
                os.chmod(folder, 0o555)
                before = snapshot(d)
                run = self.run_bmpf(d, args)
                self.assert_refused(run, f"{out}: cannot write: permission denied")
                self.assertEqual(snapshot(d), before)

    def test_a_file_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to own a file as another user")
        for what, (args, out) in COMMANDS.items():
            with self.subTest(what):
                d = self.folder("other-user " + what)
                path = os.path.join(d, out)
                with open(path, "wb") as f:
                    f.write(OLD)
                os.chmod(path, 0o644)  # root's: the folder is the user's, the file is not
                before = snapshot(d)
                run = self.run_bmpf(d, args)
                self.assert_refused(run, f"{out}: cannot write: permission denied")
                self.assertEqual(snapshot(d), before)

    def test_a_symlink_to_a_file_of_two_links_keeps_the_file(self):
        for what, (args, out) in COMMANDS.items():
            with self.subTest(what):
                d = self.folder("links " + what)
                target, twin, path = os.path.join(d, "target"), os.path.join(d, "twin"), os.path.join(d, out)
                with open(target, "wb") as f:
                    f.write(OLD)
                os.chown(target, *self.user_ids)
                os.chmod(target, 0o600)
                os.link(target, twin)
                os.symlink(target, path)
                os.lchown(path, *self.user_ids)
                before = snapshot(d)
                run = self.run_bmpf(d, args)
                self.assertEqual(run.returncode, 0, run.stderr)
                after = snapshot(d)
                self.assertTrue(stat.S_ISLNK(os.lstat(path).st_mode), "the link stays a link")
                kind, mode, inode, links, owner, digest = after["target"]
                self.assertEqual((mode, inode, links, owner), before["target"][1:5], "mode, inode, links, owner")
                self.assertEqual(after["twin"], after["target"], "both names hold the new bytes")
                self.assertNotEqual(digest, before["target"][5], "the output was written")
                with open(target, "rb") as f:
                    Image.open(f).load()  # a readable image
                changed = {p for p in set(before) | set(after) if before.get(p) != after.get(p)}
                self.assertEqual(changed, {"target", "twin"})

    def test_an_output_that_is_an_input_is_refused(self):
        for what, args in ONTO_INPUT.items():
            with self.subTest(what):
                d = self.folder("onto-input " + what)
                if what == "extract":
                    os.link(os.path.join(d, "in.png"), os.path.join(d, "pages", "in-1-8x6.png"))
                before = snapshot(d)
                run = self.run_bmpf(d, args)
                self.assert_refused(run, "is the input")
                self.assertEqual(snapshot(d), before)

    def test_in_place_replaces_the_input_and_keeps_its_identity(self):
        d = self.folder("in-place")
        path = os.path.join(d, "in.png")
        os.link(path, os.path.join(d, "twin.png"))
        before = os.stat(path)
        run = self.run_bmpf(d, ["convert", "in.png", "in.png", "--in-place"])
        self.assertEqual(run.returncode, 0, run.stderr)
        after = os.stat(path)
        self.assertEqual((after.st_ino, after.st_nlink, stat.S_IMODE(after.st_mode)),
                         (before.st_ino, before.st_nlink, stat.S_IMODE(before.st_mode)))
        self.assertEqual(Image.open(path).convert("RGBA").tobytes(), Image.open(io.BytesIO(png_bytes())).tobytes())

    def test_a_new_file_under_dev_is_made_as_anywhere(self):
        if not os.path.isdir("/dev/shm") or not os.access("/dev/shm", os.W_OK):
            self.skipTest("no writable /dev/shm")
        d = self.folder("dev-shm")
        out = f"/dev/shm/bmpf-outputs-{os.getpid()}.png"
        try:
            run = bmpf("convert", "in.png", out, cwd=d)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertTrue(stat.S_ISREG(os.lstat(out).st_mode))
            self.assertEqual(Image.open(out).size, (8, 6))
        finally:
            if os.path.exists(out):
                os.remove(out)

    def test_no_clobber_keeps_existing_files_and_names_them(self):
        d = self.folder("no-clobber")
        with open(os.path.join(d, "pages", "in.png"), "wb") as f:
            f.write(OLD)
        shutil.copy(os.path.join(d, "in.ico"), os.path.join(d, "other.ico"))
        before = snapshot(d)
        run = self.run_bmpf(d, ["-n", "convert", "in.png", "other.ico", "-o", "pages"])
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "bmpf: pages/in.png: exists; skipped (-n)\n")
        self.assertEqual(run.stdout, "converted 1, skipped 1, failed 0\n")
        after = snapshot(d)
        self.assertEqual(after["pages/in.png"], before["pages/in.png"])
        self.assertIn("pages/other.png", after)


def rgba_png(path, transparent):
    """A 20 x 20 picture of 400 colours, its top row transparent or not."""
    im = Image.new("RGBA", (20, 20))
    im.putdata([(x * 12, y * 12, (x + y) * 6, 0 if transparent and y == 0 else 255) for y in range(20) for x in range(20)])
    im.save(path)


class LossWarningTest(unittest.TestCase):
    """What an output cannot hold is named, or with --strict refused."""

    def test_lost_transparency_and_colours_are_named(self):
        alpha_lost = "out.bmp: warning: transparency dropped: a {} has no alpha; use --depth 32"
        cases = [
            # (what, transparent input, arguments, exit status, stderr, output written)
            ("24-bit BMP", True, ["out.bmp", "--depth", "24"], 0, alpha_lost.format("24-bit bitmap"), True),
            ("32-bit BMP keeps alpha", True, ["out.bmp", "--depth", "32"], 0, "", True),
            ("BMP of its own depth keeps alpha", True, ["out.bmp", "--strict"], 0, "", True),
            ("--strict refuses", True, ["out.bmp", "--depth", "24", "--strict"], 1,
             "out.bmp: transparency dropped: a 24-bit bitmap has no alpha; use --depth 32 (--strict)", False),
            ("OS/2", True, ["out.bmp", "--format", "os2"], 0,
             "out.bmp: warning: transparency dropped: OS/2 bitmaps have no alpha; use --format bmp --depth 32", True),
            ("RLE of 400 colours keeps all", False, ["out.bmp", "--format", "rle"], 0, "", True),
            ("RLE of 400 colours at 8 bits", False, ["out.bmp", "--format", "rle", "--depth", "8"], 0,
             "out.bmp: warning: more than 256 colours reduced to a palette of 256", True),
            ("PNG keeps all", True, ["out.png"], 0, "", True),
        ]
        icon = "out.ico: warning: page 1: partial transparency made all or nothing: an 8-bit page has only a mask; use --depth 32"
        icon_cases = [
            ("an 8-bit icon page", ["icon", "out.ico", "in.png", "--depth", "8"], 0,
             f"{icon}; more than 256 colours reduced to a palette of 256", True),
            ("a 32-bit icon page keeps all", ["icon", "out.ico", "in.png"], 0, "", True),
            ("a size past the source", ["icon", "out.ico", "in.png", "--sizes", "16,32"], 0,
             "out.ico: warning: page 2, 32 x 32, is enlarged from 20 x 20 (in.png)", True),
            ("--strict refuses it", ["icon", "out.ico", "in.png", "--sizes", "16,32", "--strict"], 1,
             "out.ico: page 2, 32 x 32, is enlarged from 20 x 20 (in.png) (--strict)", False),
            ("a size given twice", ["icon", "out.ico", "in.png", "--sizes", "16,32,16"], 2,
             "icon: --sizes lists 16 twice (try 'bmpf icon --help')", False),
        ]
        for what, args, status, words, written in icon_cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                im = Image.new("RGBA", (20, 20))
                im.putdata([(x * 12, y * 12, (x + y) * 6, 128 if x == 0 else 255) for y in range(20) for x in range(20)])
                im.save(os.path.join(d, "in.png"))
                run = bmpf(*args, cwd=d)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stderr, f"bmpf{'' if status == 2 else ':'} {words}\n" if words else "")
                self.assertEqual(os.path.exists(os.path.join(d, "out.ico")), written)
        for what, transparent, args, status, words, written in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                rgba_png(os.path.join(d, "in.png"), transparent)
                run = bmpf("convert", "in.png", *args, cwd=d)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stderr, f"bmpf: {words}\n" if words else "")
                self.assertEqual(os.path.exists(os.path.join(d, args[0])), written)


def main():
    _, argv = parse_args()
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        print("skipped: running as root and setpriv is not there to run as an ordinary user")
        sys.exit(SKIP_CODE)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
