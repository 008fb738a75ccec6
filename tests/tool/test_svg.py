"""SVG inputs end to end: convert draws them at their own size or --size,
info tells their size, icon draws each page from the vector at its size,
and a hostile document can neither load another file or URL, nor run past
the time limit or the pixel limit. Run with Debian's python3 (it has Pillow)."""
import base64
import io
import json
import os
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from PIL import Image

from bmpf_support import bmpf, command, parse_args

SVG = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" {}>{}</svg>'

# A 64 x 48 document: red everywhere, a blue square in its middle.
LOGO = SVG.format('width="64" height="48" viewBox="0 0 64 48"',
                  '<rect width="64" height="48" fill="#ff0000"/><rect x="24" y="16" width="16" height="16" fill="#0000ff"/>')

# Sixteen black and white columns one unit wide: sharp only when drawn at a
# multiple of 16 pixels, grey when a large drawing is scaled down.
STRIPES = SVG.format('viewBox="0 0 16 16"', ''.join(
    f'<rect x="{x}" width="1" height="16" fill="{"#000" if x % 2 else "#fff"}"/>' for x in range(16)))


def run_ok(test, *args, **options):
    run = bmpf(*args, **options)
    test.assertEqual(run.returncode, 0, run.stderr)
    return run


def icon_pages(path):
    """{size: RGBA image} of every page of an icon, as Pillow reads them."""
    with Image.open(path) as ico:
        return {s[0]: ico.ico.getimage(s).convert("RGBA") for s in ico.ico.sizes()}


class SvgTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def out(self, name):
        return os.path.join(self.dir, name)

    def test_convert_draws_at_its_own_size_or_the_size_asked(self):
        logo = self.write("logo.svg", '<?xml version="1.0"?>\n<!-- logo -->\n' + LOGO)
        box_only = self.write("box.svg", SVG.format('viewBox="0 0 30 10"', '<rect width="30" height="10" fill="red"/>'))
        cases = [  # (input, size option, size written)
            (logo, [], (64, 48)),
            (logo, ["--size", "512"], (512, 384)),
            (logo, ["--size", "100x100"], (100, 100)),
            (box_only, [], (30, 10)),
            (box_only, ["--size", "60"], (60, 20)),
        ]
        for svg, size, want in cases:
            with self.subTest(svg=os.path.basename(svg), size=size):
                out = self.out("out.png")
                run_ok(self, "--force", "convert", svg, out, *size)
                im = Image.open(out).convert("RGBA")
                self.assertEqual(im.size, want)
                self.assertEqual(im.getpixel((1, want[1] // 2)), (255, 0, 0, 255))
        # The logo at 512: its square in the middle, blue, the rest red.
        run_ok(self, "--force", "convert", logo, self.out("big.png"), "--size", "512")
        big = Image.open(self.out("big.png")).convert("RGB")
        self.assertEqual(big.getpixel((256, 192)), (0, 0, 255))
        self.assertEqual(big.getpixel((190, 192)), (255, 0, 0))
        # Fitted into a square, the 64 x 48 logo is centred on transparency.
        run_ok(self, "--force", "convert", logo, self.out("square.png"), "--size", "64x64")
        square = Image.open(self.out("square.png")).convert("RGBA")
        self.assertEqual(square.getpixel((32, 2))[3], 0)
        self.assertEqual(square.getpixel((32, 10)), (255, 0, 0, 255))

    def test_standard_input_and_bitmap_outputs(self):
        run = bmpf("convert", "-", "-", "--format", "bmp", input=LOGO.encode(), text=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        im = Image.open(io.BytesIO(run.stdout))
        self.assertEqual((im.format, im.size), ("BMP", (64, 48)))

    def test_refusals(self):
        logo = self.write("logo.svg", LOGO)
        png = self.out("logo.png")
        run_ok(self, "convert", logo, png)
        cases = [  # (arguments, words the error holds)
            (["convert", png, self.out("a.png"), "--size", "32"], "--size is for SVG inputs"),
            (["convert", logo, self.out("b.png"), "--size", "0"], "--size needs N or WxH"),
            (["convert", self.write("nosize.svg", SVG.format('width="100%"', "")), self.out("c.png")],
             "gives no size"),
            (["convert", self.write("broken.svg", '<svg xmlns="http://www.w3.org/2000/svg"><rect'), self.out("d.png")],
             "librsvg cannot read it"),
            (["convert", self.write("huge.svg", SVG.format('width="100000" height="100000"', "")), self.out("e.png")],
             "pixel"),
        ]
        for args, words in cases:
            with self.subTest(args=args[1:]):
                run = bmpf(*args)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(words, run.stderr)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertFalse(os.path.exists(args[2]))

    def test_info(self):
        logo = self.write("logo.svg", LOGO)
        self.assertIn("SVG image, 64 x 48", run_ok(self, "info", logo).stdout)
        page = json.loads(run_ok(self, "info", "--json", logo).stdout)[0]["pages"][0]
        self.assertEqual((page["storedAs"], page["width"], page["height"]), ("svg", 64, 48))

    def test_icon_pages_are_drawn_at_each_size(self):
        stripes = self.write("stripes.svg", STRIPES)
        ico = self.out("stripes.ico")
        run_ok(self, "icon", ico, stripes, "--sizes", "16,32,256")
        for size, page in icon_pages(ico).items():
            with self.subTest(size=size):
                self.assertEqual(page.size, (size, size))
                # Every pixel of a page drawn at its size is black or white.
                values = {v for p in page.getdata() for v in p[:3]}
                self.assertEqual(values, {0, 255})

    def test_a_raster_of_exactly_the_size_beats_the_vector(self):
        stripes = self.write("stripes.svg", STRIPES)
        small = self.out("small16.png")
        Image.new("RGBA", (16, 16), (0, 200, 0, 255)).save(small)
        ico = self.out("mixed.ico")
        run = run_ok(self, "icon", ico, stripes, small, "--sizes", "16,48")
        self.assertRegex(run.stdout, r"page 1: 16 x 16.*\(.*small16\.png\)")
        self.assertRegex(run.stdout, r"page 2: 48 x 48.*\(.*stripes\.svg\)")
        self.assertEqual(icon_pages(ico)[16].getpixel((3, 3)), (0, 200, 0, 255))

    def test_no_other_file_or_url_is_loaded(self):
        green = self.out("green.png")
        Image.new("RGBA", (4, 4), (0, 255, 0, 255)).save(green)
        secret = self.write("secret.txt", "SECRET-WORDS")
        with open(green, "rb") as f:
            inline = base64.b64encode(f.read()).decode()
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(4)
        server.settimeout(0.2)
        port = server.getsockname()[1]
        connections = []

        def accept():
            deadline = time.time() + 10
            while time.time() < deadline and not stop.is_set():
                try:
                    connections.append(server.accept()[0])
                except socket.timeout:
                    pass
        stop = threading.Event()
        listener = threading.Thread(target=accept)
        listener.start()
        body = (f'<image width="10" height="10" href="green.png"/>'
                f'<image x="10" width="10" height="10" xlink:href="file://{green}"/>'
                f'<image x="20" width="10" height="10" href="http://127.0.0.1:{port}/green.png"/>'
                f'<image x="30" width="10" height="10" href="data:image/png;base64,{inline}"/>'
                f'<use x="40" href="http://127.0.0.1:{port}/shapes.svg#a"/>'
                f'<text xmlns:xi="http://www.w3.org/2001/XInclude" font-size="8" y="9">'
                f'<xi:include href="{secret}" parse="text"/></text>')
        svg = self.write("refs.svg", SVG.format('width="50" height="10"', body))
        try:
            run = run_ok(self, "convert", svg, self.out("refs.png"))
        finally:
            stop.set()
            listener.join()
            server.close()
        self.assertEqual(connections, [], "bmpf connected to the network")
        im = Image.open(self.out("refs.png")).convert("RGBA")
        drawn = [im.getpixel((x, 5)) for x in (5, 15, 25, 35)]
        # Only the image inside the document itself is drawn.
        self.assertEqual(drawn, [(0, 0, 0, 0)] * 3 + [(0, 255, 0, 255)])
        self.assertNotIn("SECRET", run.stdout + run.stderr)

    def test_time_limit_stops_a_document_that_takes_too_long(self):
        blur = '<filter id="f"><feGaussianBlur stdDeviation="3"/><feMorphology operator="dilate" radius="30"/></filter>'
        slow = self.write("slow.svg", SVG.format('width="1000" height="1000"', f"<defs>{blur}</defs>" +
                                                 '<circle cx="500" cy="500" r="400" filter="url(#f)"/>' * 20000))
        start = time.monotonic()
        run = bmpf("convert", slow, self.out("slow.png"), env={**os.environ, "BMPF_SVG_TIME_LIMIT": "1"}, timeout=60)
        took = time.monotonic() - start
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("took longer than 1 s", run.stderr)
        self.assertLess(took, 10)
        self.assertFalse(os.path.exists(self.out("slow.png")))

    def test_an_interrupted_bmpf_leaves_no_drawing_behind(self):
        blur = '<filter id="f"><feGaussianBlur stdDeviation="3"/><feMorphology operator="dilate" radius="30"/></filter>'
        slow = self.write("slow.svg", SVG.format('width="1000" height="1000"', f"<defs>{blur}</defs>" +
                                                 '<circle cx="500" cy="500" r="400" filter="url(#f)"/>' * 20000))
        def children(parent):
            """The processes drawing for bmpf `parent` (bmpf --svg-child PARENT ...)."""
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        argv = f.read().split(b"\0")
                except OSError:
                    continue
                if argv[1:3] == [b"--svg-child", str(parent).encode()]:
                    found.append(pid)
            return found
        run = subprocess.Popen(command("convert", slow, self.out("slow.png")), stderr=subprocess.PIPE,
                               env={**os.environ, "BMPF_SVG_TIME_LIMIT": "100"})
        try:
            time.sleep(1)
            self.assertNotEqual(children(run.pid), [], "no child is drawing")
            run.send_signal(signal.SIGTERM)
            run.communicate(timeout=30)
        finally:
            run.kill()
            run.wait()
        deadline = time.monotonic() + 5
        while children(run.pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(children(run.pid), [])

    def test_entity_expansion_is_refused(self):
        laughs = ('<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">' +
                  "".join(f'<!ENTITY {chr(98 + i)} "{("&" + chr(97 + i) + ";") * 10}">' for i in range(9)) +
                  ']><svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><text>&j;</text></svg>')
        svg = self.write("laughs.svg", laughs)
        run = bmpf("convert", svg, self.out("laughs.png"), timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("librsvg cannot read it", run.stderr)


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv)
