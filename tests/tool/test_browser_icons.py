"""A browser draws the icons bmpf writes: headless Chromium loads a page whose
images are an icon of 8- and 24-bit pages at 32 x 32 and 4- and 1-bit pages
at 16 x 16, and each of its pages alone (its entry and image bytes as bmpf
wrote them), draws each image on a canvas and writes the pixels into the
page, which --dump-dom prints. Each page must show bmpf's own reading of it,
and the whole icon its 24-bit page: a browser picks among pages of one size
by the bit count of their directory entries. Exits 77 (skipped) with the
reason (Chromium's own error line) when Chromium is not there or does not
run; no process of it is left running either way. Run with Debian's python3
(it has Pillow)."""
import base64
import os
import re
import shutil
import struct
import sys
import tempfile

from PIL import Image

from bmpf_support import bmpf_output, browser_error_line, chromium_sandbox_flags, parse_args, run_browser

SKIPPED = 77
SECONDS = 60  # for the browser to start, draw and print

# Draws every image on a canvas once the page has loaded and writes a line
# "ID WIDTH HEIGHT RGBA-HEX" per image into the <pre>.
SCRIPT = """
window.onload = function() {
  const lines = [];
  for (const img of document.images) {
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(img, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let hex = "";
    for (const v of data) hex += (v < 16 ? "0" : "") + v.toString(16);
    lines.push(img.id + " " + canvas.width + " " + canvas.height + " " + hex);
  }
  document.getElementById("pixels").textContent = lines.join("\\n");
};
"""


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIPPED)


def pictures():
    """name: (size, depth, picture): distinct pictures, so that the page a browser shows can be told
    apart, each with a transparent part and within its depth's colours (black under the mask among them)."""
    out = {}

    def picture(name, size, depth, colour, hidden):
        im = Image.new("RGBA", (size, size))
        for y in range(size):
            for x in range(size):
                im.putpixel((x, y), colour(x, y) + ((0,) if hidden(x, y) else (255,)))
        out[name] = (size, depth, im)

    picture("tiles", 32, 8, lambda x, y: (x // 4 * 30, y // 4 * 30, 100), lambda x, y: x < 8 and y < 8)
    picture("gradient", 32, 24, lambda x, y: (x * 8, y * 8, x * y & 255), lambda x, y: x > 24 and y > 24)
    picture("stripes", 16, 4, lambda x, y: ((x % 5) * 60, 200, 40), lambda x, y: y < 3)
    picture("dot", 16, 1, lambda x, y: (230, 120, 20), lambda x, y: (x - 8) ** 2 + (y - 8) ** 2 > 30)
    return out


def single_page(data, index):
    """The bytes of an icon that holds only page `index` (from 0) of `data`, byte for byte."""
    entry = bytearray(data[6 + 16 * index:22 + 16 * index])
    size, offset = struct.unpack_from("<II", entry, 8)
    struct.pack_into("<I", entry, 12, 22)
    return data[:4] + struct.pack("<H", 1) + bytes(entry) + data[offset:offset + size]


def page_html(images):
    tags = "\n".join(f'<img id="{name}" src="data:image/x-icon;base64,{base64.b64encode(data).decode()}">'
                     for name, data in images.items())
    return f"<html><body>\n{tags}\n<pre id=\"pixels\"></pre>\n<script>{SCRIPT}</script>\n</body></html>\n"


def browser_pixels(chromium, html, folder):
    """id: (width, height, RGBA bytes) of every image as the browser drew it."""
    page = os.path.join(folder, "icons.html")
    with open(page, "w") as f:
        f.write(html)
    command = [chromium, "--headless", *chromium_sandbox_flags(), "--disable-gpu", "--force-color-profile=srgb",
               "--no-first-run", "--user-data-dir=" + os.path.join(folder, "profile"), "--dump-dom",
               "file://" + page]
    ran = run_browser(command, SECONDS)
    if ran is None:
        skip(f"chromium printed no page within {SECONDS} s")
    status, out, err = ran
    found = re.search(r'<pre id="pixels">([^<]*)</pre>', out)
    if not found:
        skip(f"chromium (exit {status}) printed no drawn page: {browser_error_line(err)}")
    drawn = {}
    for line in found.group(1).strip().splitlines():
        name, width, height, hexed = line.split()
        drawn[name] = (int(width), int(height), bytes.fromhex(hexed))
    return drawn


def differences(got, want):
    """Pixels whose transparency differs, or whose colour differs where they show."""
    bad = 0
    for i in range(0, len(want), 4):
        if (got[i + 3] == 0) != (want[i + 3] == 0) or (want[i + 3] and got[i:i + 3] != want[i:i + 3]):
            bad += 1
    return bad


def main():
    parse_args()
    chromium = shutil.which("chromium")
    if not chromium:
        skip("chromium not found (scripts/install-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        pics = pictures()
        for name, (_, _, im) in pics.items():
            im.save(name + ".png")
        names = list(pics)
        bmpf_output("icon", "mixed.ico", *[n + ".png" for n in names],
                    "--depth", ",".join(str(pics[n][1]) for n in names))
        with open("mixed.ico", "rb") as f:
            data = f.read()
        # bmpf's reading of every page, in page order.
        os.mkdir("pages")
        ours = [Image.open(p).convert("RGBA").tobytes() for p in bmpf_output("extract", "mixed.ico", "pages").split()]
        images = {name: single_page(data, i) for i, name in enumerate(names)}
        images["whole"] = data
        drawn = browser_pixels(chromium, page_html(images), folder)
        wants = {name: (pics[name][0], ours[i]) for i, name in enumerate(names)}
        wants["whole"] = (32, ours[names.index("gradient")])  # the 24-bit page of the largest size
        failures = 0
        for name, (size, want) in wants.items():
            if name not in drawn:
                print(f"{name}: the browser drew nothing")
                failures += 1
                continue
            width, height, got = drawn[name]
            problems = []
            if (width, height) != (size, size):
                problems.append(f"drawn at {width} x {height}, want {size} x {size}")
            elif differences(got, want):
                problems.append(f"{differences(got, want)} pixels differ from bmpf's reading")
            print(f"{name}: {'; '.join(problems) or 'ok'}")
            failures += bool(problems)
    if failures:
        sys.exit(f"{failures} images were not drawn as bmpf reads them")
    print("the browser draws every page as bmpf reads it, and picks the 24-bit page")


if __name__ == "__main__":
    main()
