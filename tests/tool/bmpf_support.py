"""What bmpf's Python tests share: their command line (--bmpf, the program
under test, and a script's own options), the runner of that program, and
builders of the headers of bitmaps and icons, field by field."""
import argparse
import os
import signal
import struct
import subprocess
import sys
import unittest
import tempfile

PROGRAM = None  # the bmpf under test, an absolute path: parse_args sets it


def parse_args(add_options=None):
    """(the parsed options, the argv for unittest.main). add_options(parser)
    adds a script's own options."""
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--bmpf", required=True)
    if add_options:
        add_options(parser)
    args, rest = parser.parse_known_args()
    args.bmpf = PROGRAM = os.path.abspath(args.bmpf)
    return args, [sys.argv[0], *rest]


# Running bmpf.

def command(*args, under=()):
    """The argv of bmpf with `args`, run by the command `under` (setpriv as
    another user, prlimit) when given. Arguments other than text, bytes and
    paths (numbers) are given as text."""
    return [*under, PROGRAM, *(a if isinstance(a, (str, bytes, os.PathLike)) else str(a) for a in args)]


def bmpf(*args, text=True, under=(), **options):
    """bmpf with `args` run to its end, its output captured (text, or bytes
    with text=False); `options` go to subprocess.run (cwd, input, env,
    timeout, ...)."""
    return subprocess.run(command(*args, under=under), capture_output=True, text=text, **options)


def bmpf_output(*args):
    """What bmpf with `args` prints, for a script that is not a unittest:
    when bmpf fails, the script exits with its message."""
    run = bmpf(*args)
    if run.returncode != 0:
        sys.exit(f"bmpf {' '.join(map(str, args))}: {run.stderr}")
    return run.stdout



class FolderTest(unittest.TestCase):
    """A test case with a fresh folder of its own for each test, removed
    afterwards, and bmpf run in it to success."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_ok(self, *args, **options):
        """bmpf with `args`, which must exit 0; its run."""
        run = bmpf(*args, **options)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run


# Bitmaps.

def row_size(width, bits):
    """The bytes of one stored row: width x bits, padded to 4 bytes."""
    return (width * bits + 31) // 32 * 4


def file_header(size, offset):
    """The 14-byte file header: the file's size and where its rows start."""
    return struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)


def info_header(width, height, bits, compression=0, image_size=0, resolution=0, size=40):
    """The 40 bytes of an information header (one plane, resolution in pixels
    per metre on both axes, no colour counts); `size` is the header size it
    gives, for a longer header whose further fields the caller adds."""
    return struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size, resolution,
                       resolution, 0, 0)


def colour_masks(values):
    """Colour masks (or any 32-bit fields) one after another."""
    return struct.pack("<%dI" % len(values), *values)


def bitmap_file(info, before_rows, rows):
    """A bitmap file: its file header, the information header `info`, what
    comes before the rows (masks, palette) and the rows; the file header
    counts exactly these bytes and points at the rows."""
    offset = 14 + len(info) + len(before_rows)
    return file_header(offset + len(rows), offset) + info + before_rows + rows


# Icons and cursors.

ICON, CURSOR = 1, 2


def icon_directory(count, kind=ICON):
    """The 6-byte head of an icon or cursor directory of `count` entries."""
    return struct.pack("<HHH", 0, kind, count)


def icon_entry(width, height, size, offset, bits=0, planes=1, colours=0, reserved=0):
    """A 16-byte directory entry of a page of `size` bytes at `offset`; a side
    of 256 or more is stored as 0. A cursor's entry holds its hot spot in
    place of planes and bits."""
    return struct.pack("<BBBBHHII", width if width < 256 else 0, height if height < 256 else 0, colours, reserved,
                       planes, bits, size, offset)


# Chromium, for the tests that draw in a real browser.

def chromium_sandbox_flags():
    """--no-sandbox when running as root, where Chromium will not start
    with its sandbox; nothing for any other user, who keeps it."""
    return ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []


def run_browser(command, seconds):
    """(exit status, stdout, stderr) of Chromium run to its end, or None when
    it has not ended within `seconds`. It runs in a process group of its
    own, killed afterwards, so that none of its helper processes stays
    behind."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        out = err = None
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:
            pass
    if out is None:
        process.communicate()
        return None
    return process.returncode, out, err


def browser_error_line(text):
    """Chromium's last ERROR or FATAL line, else its last line."""
    lines = text.strip().splitlines() or ["no output"]
    return next((line for line in reversed(lines) if ":ERROR:" in line or ":FATAL:" in line), lines[-1])

