"""bmpf on small hostile files (hostile_files.py): every command that reads
one, run in a fresh folder under a memory cap and a timeout, ends with exit
1 and one line "bmpf: FILE: ...", and leaves nothing behind. Then the pixel
limit and its --max-pixels option, the memory budget and the reads of a
file of many pages over the files of tests/regressions they are for, and a
cursor of 4096 pages that must simply work. Run with Debian's python3."""
import concurrent.futures
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_files  # noqa: E402
from bmpf_support import command, parse_args  # noqa: E402

ARGS = None
TIMEOUT = 10  # seconds; the fixed tool answers these in well under one
LIMIT = 1 << 27  # the default pixel limit

# Every command that reads the file F.
COMMANDS = {
    "info": ["info", "F"],
    "info --json": ["info", "--json", "F"],
    "convert to png": ["convert", "F", "out.png"],
    "convert to bmp": ["convert", "F", "out.bmp"],
    "extract": ["extract", "F", "pages"],
    "sheet": ["sheet", "F", "sheet.png"],
    "icon": ["icon", "out.ico", "F", "--sizes", "16,32,256"],
}

OVER = f"is over the limit of {LIMIT} pixels; --max-pixels raises it"

# Each hostile file, with the words its one line must hold ("" for any).
# Every command, info too, refuses each (exit 1), but for the runs READABLE
# lists:
REFUSED = {
    # A chunk walk that adds 12 + length in 32 bits never leaves the chunk,
    # or goes round IHDR and the loop chunk for ever.
    "ico-png-chunk-length-fffffff4-before-plte.ico": "",
    "ico-png-chunk-length-loops-back-to-ihdr-before-plte.ico": "",
    # The page says it is 2 GB or 4 GB long in a file of 92 bytes.
    "ico-png-page-size-7ffffff0.ico": "",
    "ico-png-page-size-fffffff0.ico": "",
    # 4.3 gigapixels with one row of data.
    "ico-png-page-65535x65535.ico": "",
    "png-65535x65535.png": OVER,
    # Valid and whole, but 2^28 pixels: over the default limit.
    "ico-png-page-1bit-16384x16384.ico": OVER,
    # The directory runs 1 MB past the end of a 150-byte file.
    "ico-directory-claims-65535-pages.ico": "",
    # Both pages are whole and readable (READABLE below); side by side on a
    # sheet they make a canvas of over 2^30 pixels (2^32 bytes as RGBA, 0 in
    # 32 bits), which only the sheet must refuse.
    "ico-bitmap-pages-32768x1-and-1x32768.ico": "",
    # 2^27 + 256 pixels (and width x 256 past 2^31), 4 KB of 16 MB of rows.
    "ico-bitmap-page-8388624x16.ico": "",
    # 4.3 gigapixels in 198 bytes.
    "ico-bitmap-page-65535x65535-198-bytes.ico": "",
    # Over the pixel limit, and not one row of 9 MB held.
    "bmp-24bit-3158064x48-57-bytes.bmp": "",
    # 6 of 16777210 rows held: 26 bytes do not make a 100-megapixel image,
    # and 400 MB of blank rows is refused before the load (its sheet, over
    # 2^27 pixels with the margins, by the pixel limit).
    "bmp-1bit-6x16777210-88-bytes.bmp": "",
    # Under the pixel limit, and not one pixel byte.
    "bmp-24bit-11585x11585-no-pixel-bytes.bmp": "the file has no pixel data",
    # 1080 bytes that paint no pixel of 2^27: 537 MB of blank pixels.
    "bmp-rle8-11585x11585-ends-at-once.bmp": "",
    # No pixels, and a billion rows for the module to hand over one by one.
    "bmp-32bit-0x1056964608.bmp": "the image has no pixels",
    # A page whose pixel data fails its check.
    "ico-png-page-bad-idat-crc.ico": "",
    # An animated cursor whose header claims 4 billion steps of its one frame.
    "ani-header-claims-4g-steps-and-frames.ani": "an animated cursor",
}


def icon_widths(head):
    """The directory widths (0 for 256) in an icon's first bytes."""
    count = struct.unpack_from("<H", head, 4)[0]
    return [head[6 + 16 * i] for i in range(min(count, (len(head) - 6) // 16))] if head[:4] == b"\0\0\1\0" else None


def bitmap_size(head):
    return struct.unpack_from("<ii", head, 18) if head[:2] == b"BM" else None


def png_size(head):
    return struct.unpack_from(">II", head, 16) if head.startswith(hostile_files.PNG_SIGNATURE) else None


# Files whose headers are whole: info, which reads headers and no pixel
# data, describes them (exit 0) at the size they claim; loading them is
# what is refused.
DESCRIBED = [
    "ico-png-chunk-length-fffffff4-before-plte.ico",
    "ico-png-chunk-length-loops-back-to-ihdr-before-plte.ico",
    "ico-png-page-65535x65535.ico",
    "png-65535x65535.png",
    "ico-png-page-1bit-16384x16384.ico",
    "ico-png-page-bad-idat-crc.ico",
    "bmp-1bit-6x16777210-88-bytes.bmp",
    "bmp-rle8-11585x11585-ends-at-once.bmp",
]
# Runs that must succeed, since the file holds the image asked for: what a
# correct run prints and leaves, checked from (stdout, {path: first bytes}).
WIDE_TALL = "ico-bitmap-pages-32768x1-and-1x32768.ico"
STEM = WIDE_TALL[:-4]
READABLE = {
    (WIDE_TALL, "info"): lambda out, new: (
        out.splitlines()[0].endswith("2 pages") and "page 1: 32768 x 1, 1 bit," in out
        and "page 2: 1 x 32768, 1 bit," in out),
    (WIDE_TALL, "info --json"): lambda out, new: (
        [(p["width"], p["height"]) for p in json.loads(out)[0]["pages"]] == [(32768, 1), (1, 32768)]),
    (WIDE_TALL, "convert to png"): lambda out, new: sorted(new) == ["out.png"] and png_size(new["out.png"]) == (32768, 1),
    # The wide page's mask makes some pixels transparent: a 32-bit bitmap
    # with an alpha mask in its 124-byte header keeps them.
    (WIDE_TALL, "convert to bmp"): lambda out, new: (
        sorted(new) == ["out.bmp"] and bitmap_size(new["out.bmp"]) == (32768, 1)
        and struct.unpack_from("<I", new["out.bmp"], 14) == (124,)),
    (WIDE_TALL, "extract"): lambda out, new: (
        sorted(new) == ["pages", f"pages/{STEM}-1-32768x1.png", f"pages/{STEM}-2-1x32768.png"]
        and png_size(new[f"pages/{STEM}-1-32768x1.png"]) == (32768, 1)
        and png_size(new[f"pages/{STEM}-2-1x32768.png"]) == (1, 32768)),
    (WIDE_TALL, "icon"): lambda out, new: sorted(new) == ["out.ico"] and icon_widths(new["out.ico"]) == [16, 32, 0],
}
for name in DESCRIBED:
    READABLE[name, "info"] = lambda out, new, name=name: out.startswith(name + ": ") and not new
    READABLE[name, "info --json"] = lambda out, new: json.loads(out)[0]["pages"] != [] and not new
# The runs that print one warning line, and what it says (after "bmpf: "):
# of two pages of one size and depth, convert takes the first and says so.
WARNS = {(WIDE_TALL, what): f"{WIDE_TALL}: converted page 1 of 2 (32768 x 1, the largest); 1 other page left out"
         " (--page N)" for what in ("convert to png", "convert to bmp")}


def bmpf_command(args):
    """bmpf with its address space capped (prlimit execs it: same process)."""
    cap = ["prlimit", f"--as={ARGS.memory_cap << 20}"] if ARGS.memory_cap else []
    return command(*args, under=cap)


def run_in_fresh_folder(files, args, timeout=None):
    """Writes `files` (name: bytes) into a new folder, runs bmpf there and
    returns (returncode, or None when it ran past `timeout` and was killed
    with its process group; stdout; stderr; {path: first 64 bytes} of what
    is in the folder beside the files)."""
    timeout = timeout or ARGS.timeout
    with tempfile.TemporaryDirectory() as d:
        for name, data in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        process = subprocess.Popen(bmpf_command(args), cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        try:
            out, err = process.communicate(timeout=timeout)
            status = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            status = None
        new = {}
        for root, dirs, names in os.walk(d):
            for name in dirs + names:
                path = os.path.relpath(os.path.join(root, name), d)
                if path not in files:
                    new[path] = b""
                    if os.path.isfile(os.path.join(d, path)):
                        with open(os.path.join(d, path), "rb") as f:
                            new[path] = f.read(64)
        return status, out.decode(errors="replace"), err.decode(errors="replace"), new


def runs_in_parallel(jobs):
    """{key: (files, args)} run side by side; {key: result}."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        futures = {key: pool.submit(run_in_fresh_folder, files, args) for key, (files, args) in jobs.items()}
        return {key: future.result() for key, future in futures.items()}


def status_words(status):
    if status is None:
        return "hung: killed at its timeout"
    if status < 0:
        return f"killed by {signal.Signals(-status).name}"
    return f"exit {status}"


class HostileFilesTest(unittest.TestCase):
    def test_every_command_on_every_hostile_file(self):
        jobs = {}
        for name in REFUSED:
            data = hostile_files.FILES[name]()
            for what, args in COMMANDS.items():
                jobs[name, what] = ({name: data}, [name if a == "F" else a for a in args])
        results = runs_in_parallel(jobs)
        for (name, what), (status, out, err, new) in results.items():
            with self.subTest(f"{what} {name}"):
                if (name, what) in READABLE:
                    self.assertEqual(status_words(status), "exit 0", err[-2000:])
                    warning = WARNS.get((name, what))
                    self.assertEqual(err, f"bmpf: {warning}\n" if warning else "")
                    self.assertTrue(READABLE[name, what](out, new), f"wrong result: {out[:300]!r} {sorted(new)}")
                    continue
                self.assertEqual(status_words(status), "exit 1", err[-2000:])
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, f"not one line:\n{err[-2000:]}")
                self.assertTrue(lines[0].startswith("bmpf: "), lines[0])
                self.assertIn(name, lines[0])
                self.assertIn(REFUSED[name], lines[0])
                self.assertEqual(sorted(new), [], "left behind")

    def test_a_cursor_of_4096_tiny_pages_is_read(self):
        # Legitimate: 4096 entries that share one 1 x 1 image.
        name = hostile_files.MANY_PAGES
        files = {name: hostile_files.FILES[name]()}
        status, out, err, _ = run_in_fresh_folder(files, ["info", name], timeout=60)
        self.assertEqual(status_words(status), "exit 0", err[-2000:])
        lines = out.splitlines()
        self.assertEqual(lines[0], f"{name}: Windows cursor (92), 4096 pages")
        self.assertEqual(len(lines), 1 + 4096)
        self.assertEqual(lines[-1].split(",")[0], "  page 4096: 1 x 1")
        status, _, err, new = run_in_fresh_folder(files, ["-q", "extract", name, "pages"], timeout=60)
        self.assertEqual(status_words(status), "exit 0", err[-2000:])
        stem = name[:-4]
        pngs = {f"pages/{stem}-{i}-1x1-hotspot0,0.png" for i in range(1, 4097)}
        self.assertEqual(set(new) - {"pages"}, pngs)
        self.assertTrue(all(new[p].startswith(hostile_files.PNG_SIGNATURE) for p in pngs))
        self.assertEqual({struct.unpack(">II", new[p][16:24]) for p in pngs}, {(1, 1)})


REGRESSIONS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "regressions")


class MemoryBudgetTest(unittest.TestCase):
    """Tiny files that claim large images within the pixel limit are refused
    before their pixels are given memory, each for its own reason: an
    icon page's size from the header, a bitmap's missing rows, a PNG's
    image data that cannot hold its rows."""

    def test_tiny_files_claiming_large_images(self):
        bitfields = "bmpf-bitfields-2x67108864-holding-2-rows-takes-a-gigabyte.bmp"
        png = "bmpf-png-4194324x20-in-3-kb-takes-331-mb.png"
        blank = "the file holds 2 of its 67108864 rows: the missing rows would take 512 MB as blank rows"
        short = "not a readable PNG: the file is cut short: its 3221 bytes of image data cannot hold"
        too_large = "icon and cursor pages are at most 256 x 256 pixels, this image is "
        # (file, command, words of the one line); every run exits 1.
        cases = [(bitfields, what, blank) for what in ("convert to png", "convert to bmp", "extract", "icon")]
        cases += [(png, what, short) for what in ("convert to png", "convert to bmp", "extract", "icon")]
        for name, size in ((bitfields, "2 x 67108864"), (png, "4194324 x 20")):
            cases += [(name, "convert to ico", too_large + size), (name, "icon at its own size", too_large + size)]
        commands = dict(COMMANDS)
        commands["convert to ico"] = ["convert", "F", "out.ico"]
        commands["icon at its own size"] = ["icon", "out.ico", "F"]
        jobs = {}
        for name, what, _ in cases:
            with open(os.path.join(REGRESSIONS, name), "rb") as f:
                jobs[name, what] = ({name: f.read()}, [name if a == "F" else a for a in commands[what]])
        results = runs_in_parallel(jobs)
        for name, what, words in cases:
            status, _, err, new = results[name, what]
            with self.subTest(f"{what} {name}"):
                self.assertEqual(status_words(status), "exit 1", err[-2000:])
                self.assertEqual(len(err.splitlines()), 1, err[-2000:])
                self.assertIn(words, err)
                self.assertEqual(sorted(new), [], "left behind")

    def test_an_image_at_the_best_ratio_deflate_makes_still_loads(self):
        # 2000 x 2000 RGBA of zeros: 16 MB of rows in about 16 KB.
        files = {"zeros.png": hostile_files.zero_rows_png(2000, 2000, 8, 6, 2000)}
        status, _, err, new = run_in_fresh_folder(files, ["convert", "zeros.png", "out.bmp"])
        self.assertEqual(status_words(status), "exit 0", err[-2000:])
        self.assertEqual(bitmap_size(new["out.bmp"]), (2000, 2000))


def read_calls(args, cwd):
    """Runs bmpf under strace; (exit status, standard error, its read and
    pread64 calls). A sanitizer build's leak check cannot run traced."""
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    with tempfile.NamedTemporaryFile() as log:
        run = subprocess.run(["strace", "-f", "-c", "-e", "trace=read,pread64", "-o", log.name, ARGS.bmpf, *args],
                             cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        calls = sum(int(line.split()[3]) for line in open(log.name)
                    if line.split()[-1:] in (["read"], ["pread64"]))
    return run.returncode, run.stderr.decode(errors="replace"), calls


@unittest.skipUnless(shutil.which("strace"), "strace counts the reads")
class ManyPagesTest(unittest.TestCase):
    """A cursor of 1024 pages (one shared 1 x 1 image) converted page by
    page and made into a new icon: each page is read a few times, not the
    whole directory once a page (a million reads), and the icon is written
    once, not rewritten for every page inserted."""

    def test_pages_are_read_and_written_once(self):
        name = "bmpf-cursor-of-1024-pages-read-again-for-every-page.cur"
        pages = 1024
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(os.path.join(REGRESSIONS, name), d)
            for what, args in (("--page all", ["-q", "convert", name, "-o", "out", "--page", "all", "-j", "2"]),
                               ("icon", ["-q", "icon", "new.cur", name])):
                with self.subTest(what):
                    status, err, calls = read_calls(args, d)
                    self.assertEqual(status, 0, err[-2000:])
                    self.assertLess(calls, 16 * pages, "reads grow faster than the pages")
            stem = name[:-4]
            self.assertEqual(sorted(os.listdir(os.path.join(d, "out"))),
                             sorted(f"{stem}-{i}-1x1-hotspot0,0.png" for i in range(1, pages + 1)))
            with open(os.path.join(d, name), "rb") as f:
                source = f.read(6)
            with open(os.path.join(d, "new.cur"), "rb") as f:
                built = f.read()
        # The pages of the new cursor are one image made again and again,
        # laid out one after another behind the directory.
        self.assertEqual(built[:6], source)
        images = built[6 + 16 * pages:]
        size = len(images) // pages
        for i in range(pages):
            self.assertEqual(struct.unpack_from("<II", built, 6 + 16 * i + 8), (size, 6 + 16 * pages + i * size),
                             f"entry {i + 1}")
        self.assertEqual(images, images[:size] * pages)


class PixelLimitTest(unittest.TestCase):
    """The limit is on width x height, applied before pixels are read.
    The files at and just over 2^27 pixels are 1-bit bitmaps that hold every
    row (16 MB each, and 16 MB as a 1-bit bitmap in memory), the cheapest
    images of that size that load whole; the 8 x 9 images check the
    boundary of a limit given by hand in both readers."""

    def test_the_limit_and_max_pixels(self):
        at = {"at.bmp": hostile_files.one_bit_bmp(16384, 8192)}  # 2^27 exactly
        over = {"over.bmp": hostile_files.one_bit_bmp(16384, 8193)}
        small = {"small.bmp": hostile_files.bmp(8, 9, 24, bytes(24 * 9)),
                 "small.png": hostile_files.zero_rows_png(8, 9, 8, 2, 9)}  # opaque: a BMP holds it all
        over_words = f"image of 16384 x 8193 {OVER}"
        small_words = "image of 8 x 9 is over the limit of 71 pixels; --max-pixels raises it"
        # (what, files, args, status, words of the one line, output and its size)
        cases = [
            ("2^27 pixels convert", at, ["convert", "at.bmp", "out.bmp"], 0, None, ("out.bmp", (16384, 8192))),
            ("2^27 + 16384 pixels are refused", over, ["convert", "over.bmp", "out.bmp"], 1,
             f"bmpf: over.bmp: {over_words}", None),
            ("a sheet is refused alike", over, ["sheet", "over.bmp", "s.png"], 1, f"bmpf: over.bmp: {over_words}",
             None),
            ("--max-pixels 0 before the command lifts it", over,
             ["--max-pixels", "0", "convert", "over.bmp", "out.bmp"], 0, None, ("out.bmp", (16384, 8193))),
            ("--max-pixels 0 after the command lifts it", over,
             ["convert", "over.bmp", "out.bmp", "--max-pixels", "0"], 0, None, ("out.bmp", (16384, 8193))),
            ("a bitmap over a given limit", small, ["convert", "small.bmp", "out.png", "--max-pixels", "71"], 1,
             f"bmpf: small.bmp: {small_words}", None),
            ("a PNG over a given limit", small, ["--max-pixels", "71", "convert", "small.png", "out.bmp"], 1,
             f"bmpf: small.png: {small_words}", None),
            ("a bitmap at a given limit", small, ["--max-pixels", "72", "convert", "small.bmp", "out.png"], 0, None,
             ("out.png", (8, 9))),
            ("a PNG at a given limit", small, ["convert", "small.png", "out.bmp", "--max-pixels", "72"], 0, None,
             ("out.bmp", (8, 9))),
        ]
        results = runs_in_parallel({what: (files, args) for what, files, args, *_ in cases})
        for what, _, _, status, words, output in cases:
            got, _, err, new = results[what]
            with self.subTest(what):
                self.assertEqual(status_words(got), f"exit {status}", err[-2000:])
                if words:
                    self.assertEqual(err, words + "\n")
                    self.assertEqual(sorted(new), [], "left behind")
                else:
                    self.assertEqual(err, "")
                    name, size = output
                    self.assertEqual(sorted(new), [name])
                    read_size = bitmap_size if name.endswith(".bmp") else png_size
                    self.assertEqual(read_size(new[name]), size)


def add_options(parser):
    """The memory cap and the timeout of each run."""
    parser.add_argument("--memory-cap", type=int, default=256,
                        help="address space cap of each run in MB, 0 for none (a sanitizer build needs none)")
    parser.add_argument("--timeout", type=int, default=TIMEOUT,
                        help="seconds a run may take before it counts as hung (a sanitizer build is slower)")


def main():
    global ARGS
    ARGS, argv = parse_args(add_options)
    if ARGS.memory_cap and not shutil.which("prlimit"):
        sys.exit("prlimit (util-linux) is needed for the memory cap")
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
