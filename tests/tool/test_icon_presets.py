"""Icon presets: each platform's sizes in its page order, its PNG-stored
pages, and Android's folder of launcher icons; the options they refuse.
The directory is read back byte by byte and the pages with Pillow. Run with
Debian's python3 (it has Pillow)."""
import os
import struct
import tempfile
import unittest

from PIL import Image

from bmpf_support import bmpf, parse_args

LOGO = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
        '<rect x="4" y="4" width="56" height="56" rx="10" fill="#2060c0"/></svg>')


def directory(path):
    """[(side, stored as PNG)] of every entry of an icon, in file order."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    pages = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        pages.append((w or 256, data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n"))
    return pages


class PresetTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.logo = os.path.join(self.dir, "logo.svg")
        with open(self.logo, "w") as f:
            f.write(LOGO)

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_preset_gives_its_sizes_order_and_png_pages(self):
        cases = {  # preset: (sizes in page order, PNG-stored sizes)
            "web": ([16, 32, 48], set()),
            "windows": ([16, 20, 24, 30, 32, 36, 40, 48, 60, 64, 72, 80, 96, 256], {256}),
            "electron": ([16, 24, 32, 48, 64, 128, 256], {256}),
            "tauri": ([32, 16, 24, 48, 64, 256], {256}),
        }
        for preset, (sizes, png) in cases.items():
            with self.subTest(preset=preset):
                out = os.path.join(self.dir, preset + ".ico")
                run = bmpf("icon", out, self.logo, "--preset", preset)
                self.assertEqual(run.returncode, 0, run.stderr)
                pages = directory(out)
                self.assertEqual([side for side, _ in pages], sizes)
                self.assertEqual({side for side, stored in pages if stored}, png)

    def test_png_option_still_overrides_a_preset(self):
        out = os.path.join(self.dir, "all.ico")
        run = bmpf("icon", out, self.logo, "--preset", "tauri", "--png", "all")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(all(stored for _, stored in directory(out)))

    def test_android_writes_its_folder_of_densities(self):
        out = os.path.join(self.dir, "android")
        run = bmpf("icon", out, self.logo, "--preset", "android")
        self.assertEqual(run.returncode, 0, run.stderr)
        want = {"res/mipmap-mdpi/ic_launcher.png": 48, "res/mipmap-hdpi/ic_launcher.png": 72,
                "res/mipmap-xhdpi/ic_launcher.png": 96, "res/mipmap-xxhdpi/ic_launcher.png": 144,
                "res/mipmap-xxxhdpi/ic_launcher.png": 192, "play-store-512.png": 512}
        written = {os.path.relpath(os.path.join(d, f), out) for d, _, files in os.walk(out) for f in files}
        self.assertEqual(written, set(want))
        for name, side in want.items():
            with Image.open(os.path.join(out, name)) as im:
                self.assertEqual(im.size, (side, side), name)
                # Drawn at each size: the rounded square's middle is its colour.
                self.assertEqual(im.convert("RGBA").getpixel((side // 2, side // 2)), (0x20, 0x60, 0xC0, 255))

    def test_a_set_is_replaced_only_with_force(self):
        for args in (["--web", os.path.join(self.dir, "web"), self.logo],
                     [os.path.join(self.dir, "android"), self.logo, "--preset", "android"]):
            with self.subTest(set=args[0]):
                self.assertEqual(bmpf("icon", *args).returncode, 0)
                run = bmpf("icon", *args)
                self.assertEqual(run.returncode, 1)
                self.assertIn("exists (give --force to replace it)", run.stderr)
                run = bmpf("icon", *args, "--force")
                self.assertEqual(run.returncode, 0, run.stderr)

    def test_refusals(self):
        out = os.path.join(self.dir, "x.ico")
        cases = [
            (["icon", out, self.logo, "--preset", "amiga"], "--preset needs web, windows"),
            (["icon", out, self.logo, "--preset", "web", "--sizes", "16"], "give --preset or --sizes"),
            (["icon", out, self.logo, "--background", "#ffffff"], "--background goes with --web"),
            (["icon", "--web", self.dir, self.logo, "--sizes", "16"], "--web makes its own sizes"),
            (["icon", "--web", self.dir, self.logo, "--preset", "windows"], "--preset is for an icon file"),
            (["icon", "--web", self.dir, self.logo, "--background", "red"], "--background needs a colour"),
        ]
        for args, words in cases:
            with self.subTest(args=args[1:]):
                run = bmpf(*args)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(os.path.exists(out))
                self.assertFalse(os.path.exists(os.path.join(self.dir, "favicon.ico")))


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv)
