"""Large batches of bmpf convert -o DIR: inputs from a list (--files-from,
-0), a worker's share of it (--shard K/N), mirrored trees (--keep-paths,
--base) and their refusals, resuming a killed run (--skip-existing), the
per-file JSON report (--report), the pages taken from each input (--page
N, largest, all), and four shards under GNU parallel giving what one
process gives. Run with Debian's python3 (it has Pillow)."""
import fcntl
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

import bmpf_support
from bmpf_support import command, parse_args

SKIP_CODE = 77


def write_bitmap(path, seed, size=(12, 9)):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    im = Image.new("RGB", size)
    w, h = size
    im.putdata([((x * 7 + seed) & 255, (y * 11 + seed * 3) & 255, (seed * 13) & 255) for y in range(h) for x in range(w)])
    im.save(path, "BMP")


def tree(root, count, size=(12, 9)):
    """`count` bitmaps in nested folders below root, with repeated names; their paths relative to root."""
    paths = []
    for i in range(count):
        rel = os.path.join("d%d" % (i % 3), "e%d" % (i % 5), "f%d.bmp" % (i // 15))
        write_bitmap(os.path.join(root, rel), i, size)
        paths.append(rel)
    return paths


def report_lines(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(r, n), folder) for r, _, names in os.walk(folder) for n in names)


class BatchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bmpf-batches-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def bmpf(self, *args, **options):
        """bmpf run in the test's folder, its output as bytes."""
        return bmpf_support.bmpf(*args, text=False, cwd=self.dir, timeout=120, **options)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write_list(self, name, entries, sep="\n"):
        with open(self.path(name), "wb") as f:
            f.write(sep.encode().join(e.encode() for e in entries))

    def test_a_list_skips_empty_lines_and_fails_only_the_unreadable(self):
        tree(self.path(), 4)
        paths = tree(self.path(), 4)
        for sep, flag in (("\n", []), ("\0", ["-0"])):
            with self.subTest(separator=repr(sep)):
                out = "out" + ("0" if flag else "n")
                self.write_list("list", ["", paths[0], "", "missing.bmp", paths[1], paths[2], paths[3], ""], sep)
                run = self.bmpf("convert", "--files-from", "list", *flag, "-o", out, "--keep-paths", "--report", "r")
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(b"missing.bmp", run.stderr)
                self.assertEqual(run.stdout, b"converted 4, failed 1\n")
                got = {e["input"]: e["status"] for e in report_lines(self.path("r"))}
                self.assertEqual(got, {**{p: "converted" for p in paths}, "missing.bmp": "failed"})

    def test_a_nul_list_takes_names_with_newlines_and_standard_input(self):
        write_bitmap(self.path("two\nlines.bmp"), 1)
        write_bitmap(self.path("plain.bmp"), 2)
        run = self.bmpf("convert", "--files-from", "-", "-0", "-o", "out", input=b"two\nlines.bmp\0plain.bmp\0")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(files_below(self.path("out")), ["plain.png", "two\nlines.png"])

    def test_standard_input_is_named_stdin_as_extract_names_it(self):
        write_bitmap(self.path("in.bmp"), 3)
        with open(self.path("in.bmp"), "rb") as f:
            data = f.read()
        for extra, want in (([], ["stdin.png"]), (["--page", "all"], ["stdin-1-12x9.png"]),
                            (["--keep-paths"], ["stdin.png"])):
            with self.subTest(options=extra):
                out = "out" + "".join(extra)
                run = self.bmpf("convert", "-", "-o", out, *extra, input=data)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(files_below(self.path(out)), want)

    def test_the_shards_of_a_list_cover_it_exactly_once(self):
        paths = tree(self.path(), 23)
        self.write_list("list", paths)
        extra = ["x0.bmp", "x1.bmp"]  # arguments come first in the order the shards share
        for i, name in enumerate(extra):
            write_bitmap(self.path(name), 50 + i)
        every = extra + paths
        for n in (1, 3, 4, 30):
            with self.subTest(shards=n):
                seen = []
                for k in range(n):
                    run = self.bmpf("convert", *extra, "--files-from", "list", "--shard", "%d/%d" % (k, n),
                                    "-o", "out%d" % n, "--keep-paths", "--report", "r")
                    self.assertEqual(run.returncode, 0, run.stderr)
                    lines = report_lines(self.path("r"))
                    self.assertEqual(sorted(e["input"] for e in lines), sorted(every[k::n]))
                    seen += [e["input"] for e in lines]
                self.assertEqual(sorted(seen), sorted(every))
                self.assertEqual(len(files_below(self.path("out%d" % n))), len(every))

    def test_bad_shards_and_option_mixes_are_usage_errors(self):
        write_bitmap(self.path("a.bmp"), 1)
        cases = [
            ["--shard", "4/4"], ["--shard", "0/0"], ["--shard", "-1/2"], ["--shard", "1"], ["--shard", "a/2"],
            ["--shard", "1/2/3"], ["--shard", " 1/2"], ["--base", "."], ["-0"], ["--page", "0"], ["--page", "most"],
        ]
        for extra in cases:
            with self.subTest(args=extra):
                run = self.bmpf("convert", "a.bmp", "-o", "out", *extra)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertFalse(os.path.exists(self.path("out")))
        for extra, words in ((["--files-from", "list"], b"go with -o DIR"), (["--page", "all"], b"give -o DIR")):
            with self.subTest(args=extra):
                run = self.bmpf("convert", "a.bmp", "b.png", *extra)
                self.assertEqual(run.returncode, 2)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(self.path("b.png")))

    def test_kept_paths_mirror_the_tree_and_refuse_what_leaves_it(self):
        write_bitmap(self.path("src", "a", "b", "c.bmp"), 1)
        write_bitmap(self.path("src", "a", "c.bmp"), 2)
        write_bitmap(self.path("up.bmp"), 3)
        os.makedirs(self.path("out", "src"))
        os.symlink(self.path("elsewhere"), self.path("out", "src", "link"))
        os.makedirs(self.path("elsewhere"))
        write_bitmap(self.path("src", "link", "x.bmp"), 4)
        # (input, --base or None, output or the refusal's words)
        cases = [
            ("src/a/b/c.bmp", None, "out/src/a/b/c.png"),
            ("./src//a/c.bmp", None, "out/src/a/c.png"),
            ("src/a/b/c.bmp", "src", "out/a/b/c.png"),
            (self.path("src", "a", "c.bmp"), self.path("src"), "out/a/c.png"),
            ("src/a/../a/c.bmp", "src", "out/a/c.png"),
            (self.path("up.bmp"), None, "is an absolute path; --keep-paths needs --base DIR for it"),
            ("src/../up.bmp", None, "has '..' in its path"),
            ("up.bmp", "src", "is not inside --base src"),
            ("src/link/x.bmp", None, "would be written outside out: out/src/link leads to"),
        ]
        for given, base, want in cases:
            with self.subTest(input=given, base=base):
                shutil.rmtree(self.path("out", "src", "a"), ignore_errors=True)
                shutil.rmtree(self.path("out", "a"), ignore_errors=True)
                run = self.bmpf("convert", given, "-o", "out", "--keep-paths", *(["--base", base] if base else []),
                                "--report", "r")
                line = report_lines(self.path("r"))[0]
                if want.startswith("out/"):
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(line["output"], want)
                    self.assertTrue(os.path.isfile(self.path(want)))
                else:
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(line["status"], "failed")
                    self.assertIn(want, line["reason"])
                    self.assertIn(want, run.stderr.decode())
        self.assertEqual(os.listdir(self.path("elsewhere")), [])

    def test_a_kept_path_output_written_again_is_replaced_whole(self):
        # A longer file of mode 0640 at the output's name: it becomes the new
        # output alone (no tail of its old bytes), of the same mode.
        write_bitmap(self.path("src", "a", "c.bmp"), 1)
        old = self.path("out", "src", "a", "c.png")
        os.makedirs(os.path.dirname(old))
        with open(old, "wb") as f:
            f.write(b"x" * 100000)
        os.chmod(old, 0o640)
        run = self.bmpf("convert", "src/a/c.bmp", "-o", "out", "--keep-paths")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.bmpf("convert", "src/a/c.bmp", "fresh.png").returncode, 0)
        with open(old, "rb") as got, open(self.path("fresh.png"), "rb") as want:
            self.assertEqual(got.read(), want.read())
        self.assertEqual(stat.S_IMODE(os.stat(old).st_mode), 0o640)

    def test_two_spellings_of_one_path_are_a_collision(self):
        write_bitmap(self.path("a", "x.bmp"), 1)
        run = self.bmpf("convert", "a/x.bmp", "./a/x.bmp", "-o", "out", "--keep-paths")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"a/x.bmp and ./a/x.bmp would both be written as out/a/x.png", run.stderr)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_the_report_holds_every_status_and_with_q_is_all_that_is_written(self):
        write_bitmap(self.path("a.bmp"), 1)
        write_bitmap(self.path("b.bmp"), 2)
        with open(self.path("bad.bmp"), "wb") as f:
            f.write(b"BM not a bitmap")
        os.makedirs(self.path("out"))
        write_bitmap(self.path("out", "b.png"), 9)
        run = self.bmpf("convert", "a.bmp", "b.bmp", "bad.bmp", "-o", "out", "--skip-existing", "--report", "-", "-q")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"")
        lines = [json.loads(line) for line in run.stdout.decode().splitlines()]
        by_input = {e["input"]: e for e in lines}
        self.assertEqual(len(lines), 3)
        for e in lines:
            self.assertEqual(set(e), {"input", "output", "status", "reason", "bytes_in", "bytes_out", "ms"})
            self.assertEqual(e["bytes_in"], os.path.getsize(self.path(e["input"])))
        self.assertEqual(by_input["a.bmp"]["status"], "converted")
        self.assertEqual(by_input["a.bmp"]["bytes_out"], os.path.getsize(self.path("out", "a.png")))
        self.assertEqual(by_input["a.bmp"]["reason"], "")
        self.assertEqual((by_input["b.bmp"]["status"], by_input["b.bmp"]["reason"]),
                         ("skipped", "exists; skipped (--skip-existing)"))
        self.assertEqual(by_input["bad.bmp"]["status"], "failed")
        self.assertTrue(by_input["bad.bmp"]["reason"].startswith("bad.bmp: "))
        # Without -q the summary stays, on standard error while the report is on standard output.
        run = self.bmpf("convert", "a.bmp", "-o", "out", "--report", "-")
        self.assertEqual(run.stderr, b"converted 1, failed 0\n")

    def test_the_common_switches_reach_every_file_of_a_batch(self):
        # A bitmap holding 4 of its 8 rows: a warning, or with --strict an error.
        width, rows = 8, 4
        stride = bmpf_support.row_size(width, 24)
        info = bmpf_support.info_header(width, 8, 24, 0, stride * 8)
        with open(self.path("cut.bmp"), "wb") as f:
            f.write(bmpf_support.bitmap_file(info, b"", bytes(range(stride * rows))))
        write_bitmap(self.path("ok.bmp"), 1)
        batch = ["convert", "cut.bmp", "ok.bmp", "-j", "2", "-o"]
        cases = [
            # switches, folder, exit status, words on standard error (None: nothing), summary
            ([], "plain", 0, b"cut.bmp: warning: ", b"converted 2, failed 0\n"),
            (["-q"], "quiet", 0, None, b"converted 2, failed 0\n"),
            (["--strict"], "strict", 1, b"(--strict)", b"converted 1, failed 1\n"),
            (["-n"], "plain", 0, b"ok.png: exists; skipped (-n)", b"converted 0, skipped 2, failed 0\n"),
        ]
        for switches, folder, status, told, summary in cases:
            with self.subTest(switches=switches):
                run = self.bmpf(*switches, *batch, folder)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stdout, summary)
                if told is None:
                    self.assertEqual(run.stderr, b"")
                else:
                    self.assertIn(told, run.stderr)
        self.assertEqual(files_below(self.path("strict")), ["ok.png"])

    def test_a_killed_run_is_finished_by_skip_existing(self):
        paths = tree(self.path("src"), 120, (400, 300))
        self.write_list("list", ["src/" + p for p in paths])
        common = ["convert", "--files-from", "list", "-o", "out", "--keep-paths", "-j", "1"]
        proc = subprocess.Popen(command(*common, "--report", "first"), cwd=self.dir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(self.path("first")) and len(report_lines(self.path("first"))) >= 10:
                break
            time.sleep(0.01)
        proc.send_signal(signal.SIGKILL)
        proc.wait(timeout=30)
        finished = [e["input"] for e in report_lines(self.path("first"))]
        self.assertLess(len(finished), len(paths), "the run ended before it was killed")
        # A temporary file whose writer is gone, and one a live writer holds
        # locked (as every writer locks its own).
        last = os.path.join("out", "src", paths[-1][:-4] + ".png")
        os.makedirs(os.path.dirname(self.path(last)), exist_ok=True)
        stale = self.path(last + ".part-0123456789abcdef")
        live = self.path(last + ".part-fedcba9876543210")
        for name in (stale, live):
            with open(name, "wb") as f:
                f.write(b"half")
        held = open(live, "rb")
        self.addCleanup(held.close)
        fcntl.flock(held, fcntl.LOCK_EX)
        run = self.bmpf(*common, "--skip-existing", "--report", "second")
        self.assertEqual(run.returncode, 0, run.stderr)
        second = {e["input"]: e["status"] for e in report_lines(self.path("second"))}
        self.assertEqual(second, {p: ("skipped" if p in finished else "converted") for p in ["src/" + p for p in paths]})
        left = [f for f in files_below(self.path("out")) if ".part-" in f]
        self.assertEqual(left, [os.path.relpath(live, self.path("out"))])
        for p in paths:
            out = self.path("out", "src", p[:-4] + ".png")
            with Image.open(out) as im, Image.open(self.path("src", p)) as want:
                self.assertEqual(im.convert("RGB").tobytes(), want.convert("RGB").tobytes(), out)


def write_page(path, side, seed, alpha=255):
    im = Image.new("RGBA", (side, side))
    im.putdata([((x * 5 + seed) & 255, (y * 7 + seed * 3) & 255, (x * y + seed) & 255, alpha)
                for y in range(side) for x in range(side)])
    im.save(path)


def pixels(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGBA").tobytes()


class PagesTest(unittest.TestCase):
    """Which pages of each input a batch converts."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bmpf-pages-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.makedirs(self.path("src"))
        os.makedirs(self.path("img"))
        # An icon and a cursor whose two largest pages are of one size: the
        # deeper comes second in the icon (neither its first page, nor its
        # last, nor its deepest) and first in the cursor.
        for name, side, seed, alpha in (("i16", 16, 1, 128), ("i48a", 48, 2, 255), ("i48b", 48, 3, 255),
                                        ("i32", 32, 4, 255), ("c48a", 48, 5, 255), ("c48b", 48, 6, 255),
                                        ("c24", 24, 7, 255)):
            write_page(self.path("img", name + ".png"), side, seed, alpha)
        self.make("icon", "src/mix.ico", "img/i16.png", "img/i48a.png", "img/i48b.png", "img/i32.png",
                  "--depth", "32,8,24,4")
        self.make("icon", "src/arrow.cur", "img/c48a.png", "img/c48b.png", "img/c24.png", "--depth", "24,8,4",
                  "--hotspot", "1,2", "--hotspot", "3,4", "--hotspot", "5,6")
        write_page(self.path("src", "logo.png"), 40, 8, 200)
        with Image.open(self.path("img", "c24.png")) as im:
            im.convert("RGB").resize((20, 12)).save(self.path("src", "pic.bmp"))
        # Every page as extract writes it: what each mode must give.
        for name in os.listdir(self.path("src")):
            self.make("extract", "src/" + name, "ref")
        self.inputs = ["src/" + n for n in sorted(os.listdir(self.path("src")))]

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def bmpf(self, *args):
        """bmpf run in the test's folder, its output as bytes."""
        return bmpf_support.bmpf(*args, text=False, cwd=self.dir, timeout=120)

    def make(self, *args):
        run = self.bmpf(*args)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_each_mode_writes_its_pages(self):
        largest = {"arrow.png": "arrow-1-48x48-hotspot1,2.png", "mix.png": "mix-3-48x48.png",
                   "logo.png": "logo-1-40x40.png", "pic.png": "pic-1-20x12.png"}
        first = {"arrow.png": "arrow-1-48x48-hotspot1,2.png", "mix.png": "mix-1-16x16.png",
                 "logo.png": "logo-1-40x40.png", "pic.png": "pic-1-20x12.png"}
        every = {name: name for name in os.listdir(self.path("ref"))}
        self.assertEqual(len(every), 9)
        skips = {"src/arrow.cur": "has 3 pages; skipped", "src/logo.png": "has 1 page; skipped",
                 "src/pic.bmp": "has 1 page; skipped", "src/mix.ico": "has 4 pages; skipped"}
        # (--page words, output name -> the extracted page it must hold, skipped inputs, summary)
        cases = [
            ([], largest, [], "converted 4, failed 0"),
            (["--page", "largest"], largest, [], "converted 4, failed 0"),
            (["--page", "1"], first, [], "converted 4, failed 0"),
            (["--page=4"], {"mix.png": "mix-4-32x32.png"}, ["src/arrow.cur", "src/logo.png", "src/pic.bmp"],
             "converted 1, skipped 3, failed 0"),
            (["--page", "5"], {}, sorted(skips), "converted 0, skipped 4, failed 0"),
            (["--page", "all"], every, [], "converted 9, failed 0"),
        ]
        for words, want, skipped, summary in cases:
            with self.subTest(page=words):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                run = self.bmpf("convert", *self.inputs, "-o", "out", *words, "--report", "r")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.decode(), summary + "\n")
                self.assertEqual(files_below(self.path("out")), sorted(want))
                for out, ref in want.items():
                    self.assertEqual(pixels(self.path("out", out)), pixels(self.path("ref", ref)), out)
                lines = report_lines(self.path("r"))
                self.assertEqual(sorted(os.path.basename(e["output"]) for e in lines if e["status"] == "converted"),
                                 sorted(want))
                got = {e["input"]: e["reason"] for e in lines if e["status"] == "skipped"}
                page = words[-1].split("=")[-1] if words else ""
                self.assertEqual(got, {i: "%s (--page %s)" % (skips[i], page) for i in skipped})
                for i in skipped:
                    self.assertIn("bmpf: %s: %s (--page %s)" % (i, skips[i], page), run.stderr.decode())

    def test_every_page_is_an_output_of_its_own(self):
        os.makedirs(self.path("other"))
        shutil.copy(self.path("src", "mix.ico"), self.path("other", "mix.ico"))
        pair = ["src/mix.ico", "other/mix.ico"]
        run = self.bmpf("convert", *pair, "-o", "out", "--page", "all")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"src/mix.ico and other/mix.ico would both be written as out/mix-3-48x48.png", run.stderr)
        self.assertFalse(os.path.exists(self.path("out")))
        self.make("convert", *pair, "-o", "out", "--page", "all", "--keep-paths")
        pages = ["mix-1-16x16.png", "mix-2-48x48.png", "mix-3-48x48.png", "mix-4-32x32.png"]
        self.assertEqual(files_below(self.path("out")), sorted(d + "/" + p for d in ("other", "src") for p in pages))
        # One page gone: it alone is written again, the other outputs are kept one by one.
        for flag, gone in (("--skip-existing", "out/src/mix-2-48x48.png"), ("-n", "out/other/mix-4-32x32.png")):
            with self.subTest(flag=flag):
                os.remove(self.path(gone))
                opts = [flag, "convert"] if flag == "-n" else ["convert", flag]
                run = self.bmpf(*opts, *pair, "-o", "out", "--page", "all", "--keep-paths", "--report", "r")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, b"converted 1, skipped 7, failed 0\n")
                got = {e["output"]: e["status"] for e in report_lines(self.path("r"))}
                self.assertEqual(got, {"out/%s/%s" % (d, p): "converted" if "out/%s/%s" % (d, p) == gone else "skipped"
                                       for d in ("other", "src") for p in pages})
                self.assertTrue(os.path.isfile(self.path(gone)))

    def test_an_unreadable_page_is_passed_over_or_fails_alone(self):
        with open(self.path("src", "mix.ico"), "rb") as f:
            data = bytearray(f.read())
        offset = int.from_bytes(data[6 + 16 * 2 + 12:6 + 16 * 2 + 16], "little")  # page 3's image
        data[offset + 14:offset + 16] = (7).to_bytes(2, "little")  # a bit count no bitmap has
        with open(self.path("broken.ico"), "wb") as f:
            f.write(data)
        run = self.bmpf("convert", "broken.ico", "-o", "big")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"broken.ico: warning: page 3: ", run.stderr)
        self.assertEqual(pixels(self.path("big", "broken.png")), pixels(self.path("ref", "mix-2-48x48.png")))
        run = self.bmpf("convert", "broken.ico", "-o", "all", "--page", "all", "--report", "r")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, b"converted 3, failed 1\n")
        self.assertEqual(files_below(self.path("all")), ["broken-1-16x16.png", "broken-2-48x48.png", "broken-4-32x32.png"])
        failed = [e for e in report_lines(self.path("r")) if e["status"] == "failed"]
        self.assertEqual(len(failed), 1)
        self.assertTrue(failed[0]["reason"].startswith("broken.ico: page 3: "), failed[0])


class ParallelTest(unittest.TestCase):
    def test_four_shards_under_gnu_parallel_give_what_one_process_gives(self):
        if shutil.which("parallel") is None:
            self.skipTest("GNU parallel is not installed (scripts/install-deps.sh installs it)")
        work = tempfile.mkdtemp(prefix="bmpf-parallel-")
        self.addCleanup(shutil.rmtree, work, True)
        paths = tree(os.path.join(work, "src"), 300)
        with open(os.path.join(work, "list"), "w") as f:
            f.write("".join("src/%s\n" % p for p in paths))
        one = bmpf_support.bmpf("convert", "--files-from", "list", "-o", "one", "--keep-paths", text=False, cwd=work,
                                timeout=300)
        self.assertEqual(one.returncode, 0, one.stderr)
        # The recipe of LARGE BATCHES in bmpf(1).
        run = bmpf_support.bmpf("convert", "--files-from", "list", "--shard", "{}/4", "-o", "out", "--keep-paths",
                                "--report", "report-{}.jsonl", ":::", "0", "1", "2", "3",
                                under=["parallel", "--will-cite"], text=False, cwd=work, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        inputs = []
        for k in range(4):
            lines = report_lines(os.path.join(work, "report-%d.jsonl" % k))
            self.assertEqual({e["status"] for e in lines}, {"converted"})
            inputs += [e["input"] for e in lines]
        self.assertEqual(sorted(inputs), sorted("src/" + p for p in paths))
        self.assertEqual(files_below(os.path.join(work, "out")), files_below(os.path.join(work, "one")))
        for name in files_below(os.path.join(work, "one")):
            with Image.open(os.path.join(work, "one", name)) as a, Image.open(os.path.join(work, "out", name)) as b:
                self.assertEqual((a.mode, a.size, a.tobytes()), (b.mode, b.size, b.tobytes()), name)


def main():
    _, argv = parse_args()
    result = unittest.main(argv=argv, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A test that could not run makes the whole test skipped, with its reason.
    for test, reason in result.skipped:
        print("skipped: %s: %s" % (test.id(), reason))
    sys.exit(SKIP_CODE if result.skipped else 0)


if __name__ == "__main__":
    main()
