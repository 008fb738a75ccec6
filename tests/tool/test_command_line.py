"""bmpf's command line: the GNU option forms, help drawn from the option
table, unknown names answered with the nearest known one, and one behaviour
per option (the page taken, a folder as OUT, --in-place with one name, the
same mistake the same exit status, rle keeping every colour). Run with
Debian's python3 (it has Pillow)."""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
import bmpf_support  # noqa: E402

ARGS = None


def bmpf(*args, **kwargs):
    return subprocess.run([ARGS.bmpf, *args], capture_output=True, text=True, **kwargs)


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


def read_text(path):
    with open(path) as f:
        return f.read()


def pixels(path):
    with Image.open(path) as im:
        return im.size, list(im.convert("RGBA").getdata())


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *names):
        return os.path.join(self.d, *names)

    def photo(self, name="photo.png", size=(24, 20)):
        """An RGB image of more than 256 colours."""
        im = Image.new("RGB", size)
        im.putdata([(x * 10, y * 12, (x * y) % 256) for y in range(size[1]) for x in range(size[0])])
        im.save(self.path(name))
        return self.path(name)

    def icon(self, name="app.ico"):
        """An icon of pages 16, 48 and 32 pixels wide, the largest in the middle."""
        src = Image.open(self.photo("src.png", (48, 48)))
        sides = []
        for side in (16, 48, 32):
            src.resize((side, side)).save(self.path(f"s{side}.png"))
            sides.append(self.path(f"s{side}.png"))
        run = bmpf("icon", self.path(name), *sides)
        self.assertEqual(run.returncode, 0, run.stderr)
        return self.path(name)


class OptionFormsTest(Folder):
    def test_every_gnu_form_of_a_value_and_a_switch_parses_alike(self):
        want = pixels(self.photo())
        forms = [
            ["-j2", "-oout"], ["-j", "2", "-o", "out"], ["--jobs=2", "--output=out"], ["--jobs", "2", "--output", "out"],
            ["-qj2", "-oout"], ["--quiet", "-oout", "-j2"],
        ]
        for form in forms:
            with self.subTest(form=form):
                for tail in ([], ["--"]):
                    args = [*form, *tail, "photo.png"] if tail else ["photo.png", *form]
                    run = bmpf("convert", *args, cwd=self.d)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(pixels(self.path("out", "photo.png")), want)
                    os.unlink(self.path("out", "photo.png"))

    def test_bundled_switches_and_common_options_after_the_command(self):
        src = self.photo()
        out = self.path("o.png")
        with open(out, "wb") as f:
            f.write(b"keep")
        for args in (["-qn", "convert", src, out], ["convert", src, out, "-qn"], ["convert", "-nq", src, out]):
            with self.subTest(args=args):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"keep")
                self.assertIn("skipped (-n)", run.stderr)

    def test_a_file_named_like_an_option_after_the_mark(self):
        src = self.photo("-x.png")
        run = bmpf("info", "--", "-x.png", cwd=self.d)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith("-x.png: PNG image"), run.stdout)
        self.assertTrue(os.path.exists(src))

    def test_an_operand_named_as_a_command_is_a_file(self):
        self.photo("p.png")
        run = bmpf("convert", "p.png", "info", "--format", "png", cwd=self.d)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(pixels(self.path("info")), pixels(self.path("p.png")))
        run = bmpf("convert", "p.png", "-o", "icon", cwd=self.d)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(os.path.exists(self.path("icon", "p.png")))
        run = bmpf("info", "compact", cwd=self.d)
        self.assertEqual((run.returncode, run.stderr), (1, "bmpf: compact: cannot open the file: it is missing\n"))

    def test_unknown_names_get_the_nearest_known_one(self):
        cases = [
            (["convert", "a.png", "b.png", "--jbos", "2"], "bmpf convert: unknown option '--jbos'; did you mean '--jobs'?"),
            (["convert", "--outptu=d"], "did you mean '--output'?"),
            (["info", "--jsno", "a"], "did you mean '--json'?"),
            (["--quite", "info", "a"], "bmpf: unknown option '--quite'; did you mean '--quiet'?"),
            (["cnvert", "a", "b"], "bmpf: unknown command 'cnvert'; did you mean 'convert'?"),
            (["help", "extarct"], "no command 'extarct'; did you mean 'extract'?"),
            (["convert", "--zzzzzz"], "unknown option '--zzzzzz' (try"),
            (["info", "--json=yes", "a"], "--json takes no value"),
            (["convert", "a", "b", "--page"], "--page needs a value"),
            (["convert", "a", "b.ico", "--insert", "--page", "largest"], "--insert and --replace take a page number"),
            (["convert", "a", "b.png", "--page", "all"], "--page all writes a file per page: give -o DIR"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 2)
                self.assertIn(words, run.stderr)
                self.assertEqual(run.stdout, "")


class HelpTest(unittest.TestCase):
    COMMANDS = ["info", "convert", "extract", "sheet", "icon", "delete-page", "compact"]

    def test_help_command_and_dash_dash_help_print_the_same(self):
        for command in self.COMMANDS:
            with self.subTest(command=command):
                a, b, c = bmpf("help", command), bmpf(command, "--help"), bmpf("-q", command, "-h")
                self.assertEqual((a.returncode, b.returncode, c.returncode), (0, 0, 0))
                self.assertEqual(a.stdout, b.stdout)
                self.assertEqual(a.stdout, c.stdout)
                self.assertTrue(a.stdout.startswith(f"usage: bmpf {command} "), a.stdout[:80])
        self.assertEqual(bmpf("help").stdout, bmpf("--help").stdout)

    def test_every_option_the_help_lists_is_one_the_parser_takes(self):
        for command in self.COMMANDS:
            listed = re.findall(r"^  (-\S+?)(?:,| |$)(?:\s*(--[a-z0-9-]+))?", bmpf(command, "--help").stdout, re.M)
            names = {n for pair in listed for n in pair if n}
            self.assertTrue(names, command)
            for name in names:
                with self.subTest(command=command, option=name):
                    run = bmpf(command, name, "--help")
                    # A value option takes "--help" as its value: then no help, but no unknown option either.
                    self.assertNotIn("unknown option", run.stderr)

    def test_convert_help_names_in_place_and_what_rle_does(self):
        text = bmpf("convert", "--help").stdout
        self.assertIn("--in-place", text)
        self.assertIn("an rle output of more than 256 colours is written at 24", text.replace("\n", " "))


class OneBehaviourTest(Folder):
    def test_one_output_and_a_batch_take_the_largest_page_and_say_so(self):
        ico = self.icon()
        one = bmpf("convert", ico, self.path("one.png"))
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertEqual(one.stderr, f"bmpf: {ico}: converted page 2 of 3 (48 x 48, the largest); "
                                     "2 other pages left out (--page N)\n")
        batch = bmpf("convert", ico, "-o", self.path("b"), "-j1")
        self.assertEqual(batch.returncode, 0, batch.stderr)
        self.assertEqual(batch.stderr, f"bmpf: {self.path('b')}: converted the largest page of 1 input of several pages;"
                                       " 2 other pages left out (--page N, or --page all for every page)\n")
        self.assertEqual(pixels(self.path("one.png")), pixels(self.path("b", "app.png")))
        largest = bmpf("convert", ico, self.path("l.png"), "--page", "largest", "-q")
        self.assertEqual((largest.returncode, largest.stderr), (0, ""))
        self.assertEqual(pixels(self.path("l.png")), pixels(self.path("one.png")))
        first = bmpf("convert", ico, self.path("p1.png"), "--page", "1")
        self.assertEqual((first.returncode, first.stderr), (0, ""))
        self.assertEqual(pixels(self.path("p1.png"))[0], (16, 16))

    def test_an_existing_folder_as_out_is_written_into(self):
        src = self.photo()
        os.mkdir(self.path("into"))
        cases = [([], "photo.png"), (["--format", "bmp"], "photo.bmp"), (["--format", "ico"], "photo.ico")]
        for options, name in cases:
            with self.subTest(options=options):
                run = bmpf("convert", src, self.path("into"), *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(pixels(self.path("into", name)), pixels(src))
        with open(src, "rb") as f:
            run = bmpf("convert", "-", self.path("into"), stdin=f)
        self.assertEqual(run.returncode, 2)
        self.assertIn("name the output", run.stderr)

    def test_in_place_takes_one_name(self):
        src = self.path("p.bmp")
        self.assertEqual(bmpf("convert", self.photo(), src).returncode, 0)
        want = pixels(src)
        inode = os.stat(src).st_ino
        run = bmpf("convert", src, "--in-place", "--format", "rle", "--depth", "24")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(pixels(src), want)
        self.assertEqual(os.stat(src).st_ino, inode)
        run = bmpf("convert", src, "--format", "rle")
        self.assertEqual(run.returncode, 2)
        self.assertIn("give one input and one output", run.stderr)

    def test_rle_without_depth_keeps_every_colour(self):
        src = self.photo()
        run = bmpf("convert", src, self.path("r.bmp"), "--format", "rle")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(pixels(self.path("r.bmp")), pixels(src))

    def test_the_advice_for_a_hot_spot_on_an_icon_name_works(self):
        png = self.photo()
        run = bmpf("icon", self.path("p.ico"), png, "--hotspot", "1,1")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn("--hotspot is for cursors (name OUT .cur, or give --cursor)", run.stderr)
        self.assertFalse(os.path.exists(self.path("p.ico")))
        for name, options in (("p.cur", []), ("p.ico", ["--cursor"])):
            with self.subTest(name=name):
                run = bmpf("icon", self.path(name), png, "--hotspot", "1,1", *options)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("cursor of 1 page", run.stdout)
                self.assertIn("hot spot 1,1", run.stdout)


class ShardTest(Folder):
    def outcome(self, shards, *options):
        """{input: (status, reason)} over the reports of every shard, and
        each output's count of inputs reported converted into it."""
        got, outputs = {}, {}
        for k in range(shards):
            report = self.path(f"r{shards}-{k}.jsonl")
            shard = ["--shard", f"{k}/{shards}"] if shards > 1 else []
            run = bmpf("convert", "--files-from", "list", "-o", "out", "--report", report, "-j2", *shard, *options,
                       cwd=self.d)
            self.assertIn(run.returncode, (0, 1), run.stderr)
            for line in read_text(report).splitlines():
                entry = json.loads(line)
                self.assertNotIn(entry["input"], got, "reported twice")
                got[entry["input"]] = (entry["status"], entry["reason"])
                if entry["status"] == "converted":
                    outputs[entry["output"]] = outputs.get(entry["output"], 0) + 1
        return got, outputs

    def write_list(self, names):
        write_text(self.path("list"), "".join(n + "\n" for n in names))

    def test_two_inputs_of_one_name_fare_alike_for_any_shard_count(self):
        os.makedirs(self.path("a"))
        os.makedirs(self.path("b"))
        for d in ("a", "b"):
            Image.new("RGB", (2, 2), (1, 2, 3)).save(self.path(d, "x.bmp"))
        # Past the first window of the list: the first of a name takes it, the later fails alone.
        missing = [f"m/{i}.bmp" for i in range(4096)]
        self.write_list(missing + ["a/x.bmp", "b/x.bmp"])
        want = None
        for shards in (1, 2, 3, 5):
            with self.subTest(shards=shards):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                got, outputs = self.outcome(shards)
                self.assertEqual(len(got), 4098)
                self.assertEqual(got["a/x.bmp"], ("converted", ""))
                self.assertEqual(got["b/x.bmp"][0], "failed")
                self.assertIn("would be written as out/x.png, as an earlier input", got["b/x.bmp"][1])
                self.assertIn("--keep-paths", got["b/x.bmp"][1])
                self.assertEqual(set(outputs.values()), {1})
                if want is None:
                    want = got
                self.assertEqual(got, want)
        shutil.rmtree(self.path("out"))
        got, _ = self.outcome(2, "--page", "all")
        self.assertEqual(got["a/x.bmp"], ("converted", ""))
        self.assertIn("would write its pages as out/x-N-WxH.png, as an earlier input", got["b/x.bmp"][1])

    def test_a_refused_batch_reports_each_of_its_inputs_failed_in_every_shard(self):
        for d in ("a", "b", "c"):
            os.makedirs(self.path(d))
            Image.new("RGB", (2, 2)).save(self.path(d, "x.bmp" if d != "c" else "y.bmp"))
        self.write_list(["a/x.bmp", "c/y.bmp", "b/x.bmp"])
        for shards in (1, 2, 3):
            with self.subTest(shards=shards):
                got, outputs = self.outcome(shards)
                self.assertEqual(sorted(got), ["a/x.bmp", "b/x.bmp", "c/y.bmp"])
                for status, reason in got.values():
                    self.assertEqual(status, "failed")
                    self.assertIn("a/x.bmp and b/x.bmp would both be written as out/x.png", reason)
                    self.assertIn("--keep-paths", reason)
                self.assertEqual(outputs, {})
                self.assertFalse(os.path.exists(self.path("out", "y.png")))

    def test_a_report_inside_the_output_folder_is_made_there(self):
        self.photo()
        run = bmpf("convert", "photo.png", "-o", "out/png", "--report", "out/png/r.jsonl", cwd=self.d)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(read_text(self.path("out", "png", "r.jsonl")))["status"], "converted")


def run_on_terminal(args, cwd):
    """(exit status, what bmpf wrote to standard error, a terminal)."""
    master, slave = pty.openpty()
    process = subprocess.Popen([ARGS.bmpf, *args], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=slave)
    os.close(slave)
    told = b""
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # the terminal closed
            break
        if not data:
            break
        told += data
    os.close(master)
    return process.wait(), told.decode(errors="replace")


class ProgressTest(Folder):
    def test_one_running_count_over_a_whole_list_drawn_from_the_start(self):
        Image.new("RGB", (2, 2)).save(self.path("x.bmp"))
        # More than one chunk of entries: missing files fail fast.
        write_text(self.path("list"), "".join(f"m/{i}.bmp\n" for i in range(5000)) + "x.bmp\n")
        status, told = run_on_terminal(["convert", "--files-from", "list", "-o", "out", "-j2"], self.d)
        self.assertEqual(status, 1)
        counts = [(int(a), int(b)) for a, b in re.findall(r"\] (\d+)/(\d+)", told)]
        self.assertEqual(counts[0], (0, 5001), "drawn before any file is done")
        self.assertEqual({total for _, total in counts}, {5001})
        done = [d for d, _ in counts]
        self.assertEqual(done, sorted(done))
        self.assertEqual(done[-1], 5001)
        self.assertTrue(told.endswith("\r\x1b[K"), "the line is cleared at the end")
        status, told = run_on_terminal(["-q", "convert", "--files-from", "list", "-o", "out2"], self.d)
        self.assertEqual(status, 1)
        self.assertFalse("/5001" in told or "\x1b[K" in told, "progress drawn under -q")


class TrueMessagesTest(Folder):
    def test_each_message_says_what_is_true(self):
        self.photo("p.png")
        os.mkdir(self.path("photos"))
        write_text(self.path("t.txt"), "hello\n")
        self.assertEqual(bmpf("icon", "app.ico", "p.png", "--sizes", "16,32", cwd=self.d).returncode, 0)
        cases = [
            (["info", "photos"], 1, "bmpf: photos: a folder, not a file\n"),
            (["info", "t.txt"], 1, "bmpf: t.txt: not a bitmap, icon or cursor file; bmpf reads PNG, BMP/DIB, ICO and CUR"
                                   " files (code 0)\n"),
            (["convert", "p.png", "x.jpg"], 1, "bmpf: x.jpg: bmpf does not write .jpg files (end the name in .png, .bmp,"
                                              " .dib, .rle, .ico or .cur, or give --format)\n"),
            (["convert", "p.png", "x.ico", "--format", "bmp"], 1,
             "bmpf: x.ico: the name ends in .ico but the data written would be a bitmap file; end the name in .bmp,"
             " .dib or .rle\n"),
            (["extract", "app.ico", "out", "--size", "20"], 1,
             "bmpf: app.ico: no page matches --size 20; its pages are of sizes 16 and 32 and depths 8 and 24\n"),
            (["icon", "new.ico", "p.png", "--depth", "8,8"], 2,
             "bmpf icon: --depth lists 2 depths for 1 page (try 'bmpf icon --help')\n"),
        ]
        for args, status, words in cases:
            with self.subTest(args=args):
                run = bmpf(*args, cwd=self.d)
                self.assertEqual((run.returncode, run.stderr), (status, words))

    def test_rows_a_strict_load_refuses_are_not_said_to_be_loaded(self):
        Image.new("RGB", (4, 4), (9, 9, 9)).save(self.path("cut.bmp"))
        os.truncate(self.path("cut.bmp"), 54 + 16)  # the header and one row of four
        shortfall = "the pixel data ends early: 3 of 4 rows are missing"
        run = bmpf("convert", "cut.bmp", "a.png", cwd=self.d)
        self.assertEqual((run.returncode, run.stderr), (0, f"bmpf: cut.bmp: warning: {shortfall} (loaded blank)\n"))
        run = bmpf("--strict", "convert", "cut.bmp", "b.png", cwd=self.d)
        self.assertEqual((run.returncode, run.stderr), (1, f"bmpf: cut.bmp: {shortfall} (--strict)\n"))

    def test_json_names_no_format_for_what_is_no_image_and_is_valid_for_any_name(self):
        Image.new("RGB", (4, 4)).save(self.path("dpi.png"), dpi=(300, 150))
        odd = os.fsencode(self.d) + b"/caf\xe9-\xff.png"
        with open(self.path("dpi.png"), "rb") as f, open(odd, "wb") as g:
            g.write(f.read())
        write_text(self.path("t.txt"), "hello\n")
        run = subprocess.run([ARGS.bmpf, "info", "--json", odd, self.path("t.txt")], capture_output=True)
        files = json.loads(run.stdout.decode("utf-8"))
        self.assertEqual(files[0]["file"], os.fsdecode(odd).encode("utf-8", "surrogateescape")
                         .decode("utf-8", "replace"))
        self.assertTrue(files[0]["file"].endswith("caf\ufffd-\ufffd.png"))
        self.assertEqual((files[0]["format"], files[1]["format"]), (0, None))
        page = files[0]["pages"][0]
        self.assertEqual((page["xResolution"], page["yResolution"]), (300, 150))
        self.assertIn("4 x 4, 24 bits, 300 x 150 dpi", bmpf("info", self.path("dpi.png")).stdout)


def man_text(page):
    """The manual page as man shows it, plain text at 200 columns."""
    run = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                         env={**os.environ, "MANWIDTH": "200", "MAN_KEEP_FORMATTING": "", "LC_ALL": "C.UTF-8"})
    return run.stdout


def complete(script, *words):
    """What the bash completion offers for the words typed, the last being
    the one completed."""
    line = " ".join(f"'{w}'" for w in ("bmpf", *words))
    program = f"source {script}; COMP_WORDS=({line}); COMP_CWORD={len(words)}; _bmpf; printf '%s\\n' \"${{COMPREPLY[@]}}\""
    run = subprocess.run(["bash", "-c", program], capture_output=True, text=True)
    return sorted(run.stdout.split())


class ManualTest(unittest.TestCase):
    """bmpf(1) and the bash completion, as the build made them from the option table."""

    def test_the_page_renders_cleanly_and_lists_every_option_of_every_help(self):
        check = subprocess.run(["groff", "-man", "-ww", "-z", ARGS.man], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stderr), (0, ""))
        text = man_text(ARGS.man)
        for heading in ("SYNOPSIS", "COMMON OPTIONS", "COMMANDS", "USING BMPF", "LARGE BATCHES",
                        "SAFE OUTPUTS AND EDITS"):
            self.assertRegex(text, rf"(?m)^{heading}$")
        for command in HelpTest.COMMANDS:
            section = text.split(f"\n   bmpf {command}\n")[1].split("\n   bmpf ")[0]
            help_text = bmpf(command, "--help").stdout
            for names in re.findall(r"^  (-[^ ]+(?:, --[a-z0-9-]+)?(?: \S+)?)", help_text, re.M):
                with self.subTest(command=command, option=names):
                    self.assertIn(names.split(", ")[-1].split(" ")[0], section)

    def test_completion_offers_commands_options_and_values(self):
        cases = [
            (["conv"], ["convert"]),
            (["help", "ex"], ["extract"]),
            (["convert", "--jo"], ["--jobs"]),
            (["convert", "--format", ""], ["ani", "bmp", "cur", "ico", "os2", "os2v2", "png", "rle", "x11"]),
            (["convert", "a.ico", "b.png", "--page", "a"], ["all"]),
            (["-q", "info", "--j"], ["--json"]),
            (["info", "--str"], ["--strict"]),
            (["--max-pixels", "5", "ic"], ["icon"]),
            (["icon", "o.ico", "--png", "n"], ["none"]),
            (["convert", "-j", ""], []),
        ]
        for words, want in cases:
            with self.subTest(words=words):
                self.assertEqual(complete(ARGS.completion, *words), want)


if __name__ == "__main__":
    ARGS, argv = bmpf_support.parse_args(lambda p: (p.add_argument("--man", required=True),
                                                 p.add_argument("--completion", required=True)))
    unittest.main(argv=argv)
