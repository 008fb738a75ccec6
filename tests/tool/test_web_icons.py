"""The web icon set (bmpf icon --web DIR) in a real browser: headless
Chromium loads, over HTTP from DIR, a page whose head holds the lines bmpf
printed. Every file it asks for must exist, the manifest must parse in the
page and name icons of the sizes it says, and the favicon Chromium fetches
must be the one the set means (icon.svg for an SVG logo, else favicon.ico).
The files themselves are checked with Pillow. Exits 77 (skipped) with
Chromium's own line when Chromium is not there or does not run. Run with
Debian's python3 (it has Pillow)."""
import http.server
import json
import math
import os
import re
import shutil
import sys
import tempfile
import threading

from PIL import Image

from bmpf_support import bmpf, browser_error_line, chromium_sandbox_flags, parse_args, run_browser

SKIPPED = 77
SECONDS = 60

LOGO = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
        '<circle cx="32" cy="32" r="30" fill="#e03020"/><rect x="22" y="22" width="20" height="20" fill="#fff"/></svg>')

# Fetches the manifest, parses it, loads every icon it names and the touch
# icon, and writes what it found as JSON into the <pre>.
SCRIPT = """
async function look() {
  const out = {icons: []};
  const link = document.querySelector('link[rel="manifest"]');
  const manifest = await (await fetch(link.href)).json();
  out.manifest = true;
  const load = (src) => new Promise((ok) => {
    const img = new Image();
    img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
    img.onerror = () => ok(null);
    img.src = src;
  });
  for (const icon of manifest.icons) {
    out.icons.push({src: icon.src, sizes: icon.sizes, purpose: icon.purpose || "any",
                    drawn: await load(new URL(icon.src, link.href).href)});
  }
  out.touch = await load(document.querySelector('link[rel="apple-touch-icon"]').href);
  document.getElementById("result").textContent = JSON.stringify(out);
}
window.onload = () => look().catch((e) => {
  document.getElementById("result").textContent = JSON.stringify({error: String(e)});
});
"""


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIPPED)


def fail(words):
    sys.exit(f"FAIL: {words}")


def check(ok, words):
    if not ok:
        fail(words)


class Server(http.server.ThreadingHTTPServer):
    """Serves a folder and keeps (path, status) of every request."""

    def __init__(self, folder):
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_request(self, code="-", size="-"):
                server.requests.append((self.path, int(code)))

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


def browse(chromium, site, head, profile):
    """(what the page found, the requests the browser made)."""
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write(f"<!doctype html><html><head>\n{head}</head><body>\n<pre id=\"result\"></pre>\n"
                f"<script>{SCRIPT}</script>\n</body></html>\n")
    server = Server(site)
    thread = threading.Thread(target=server.serve_forever)
    thread.start()
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        ran = run_browser([chromium, "--headless=new", *chromium_sandbox_flags(), "--disable-gpu", "--no-first-run",
                           "--user-data-dir=" + profile, "--virtual-time-budget=5000", "--dump-dom", url], SECONDS)
    finally:
        server.shutdown()
        thread.join()
        server.server_close()
    if ran is None:
        skip(f"chromium printed no page within {SECONDS} s")
    status, out, err = ran
    found = re.search(r'<pre id="result">([^<]*)</pre>', out)
    if not found or not found.group(1):
        skip(f"chromium (exit {status}) printed no page: {browser_error_line(err)}")
    return json.loads(found.group(1)), server.requests


def check_files(site, svg, background):
    with Image.open(os.path.join(site, "favicon.ico")) as ico:
        check(sorted(ico.ico.sizes()) == [(16, 16), (32, 32), (48, 48)], f"favicon.ico sizes {ico.ico.sizes()}")
        with open(os.path.join(site, "favicon.ico"), "rb") as f:
            data = f.read()
        check(b"\x89PNG" not in data, "favicon.ico holds a PNG page")
    check(os.path.exists(os.path.join(site, "icon.svg")) == svg, "icon.svg is there only for an SVG logo")
    for name, side, opaque in (("apple-touch-icon.png", 180, True), ("icon-192.png", 192, False),
                               ("icon-512.png", 512, False), ("icon-maskable-512.png", 512, True)):
        im = Image.open(os.path.join(site, name)).convert("RGBA")
        check(im.size == (side, side), f"{name} is {im.size}")
        if opaque:
            check(im.getextrema()[3] == (255, 255), f"{name} is not opaque")
            check(im.getpixel((1, 1)) == (*background, 255), f"{name}'s corner is not the background")
    # The maskable icon's logo stays inside the circle of 40% of its side.
    mask = Image.open(os.path.join(site, "icon-maskable-512.png")).convert("RGB")
    for y in range(0, 512, 4):
        for x in range(0, 512, 4):
            if mask.getpixel((x, y)) != background:
                check(math.hypot(x + 0.5 - 256, y + 0.5 - 256) <= 0.4 * 512, f"maskable logo at {x},{y}")


def make_set(folder, logo, background):
    site = os.path.join(folder, "site-" + os.path.basename(logo))
    run = bmpf("icon", "--web", site, logo, "--background", "#%02x%02x%02x" % background)
    check(run.returncode == 0, run.stderr)
    head = run.stdout.split("<head>:\n", 1)[1]
    # A second run keeps the files: they exist.
    again = bmpf("icon", "--web", site, logo)
    check(again.returncode == 1 and "exists (give --force" in again.stderr, f"second run: {again.stderr}")
    return site, head


def main():
    parse_args()
    chromium = shutil.which("chromium")
    with tempfile.TemporaryDirectory() as folder:
        svg = os.path.join(folder, "logo.svg")
        with open(svg, "w") as f:
            f.write(LOGO)
        png = os.path.join(folder, "logo.png")
        check(bmpf("convert", svg, png, "--size", "600").returncode == 0, "logo.png")
        background = (16, 32, 48)
        for logo, meant in ((svg, "/icon.svg"), (png, "/favicon.ico")):
            site, head = make_set(folder, logo, background)
            check_files(site, logo == svg, background)
            if not chromium:
                skip("chromium not found (scripts/install-deps.sh installs it)")
            found, requests = browse(chromium, site, head, os.path.join(folder, "profile-" + os.path.basename(logo)))
            check("error" not in found, f"the page failed: {found}")
            missing = [r for r in requests if r[1] not in (200, 304)]
            check(not missing, f"requests that failed: {missing}")
            asked = {path for path, _ in requests}
            check("/site.webmanifest" in asked, f"the manifest was not asked for: {asked}")
            favicons = asked & {"/icon.svg", "/favicon.ico"}
            check(favicons == {meant}, f"Chromium took {favicons}, the set means {meant}")
            for icon in found["icons"]:
                w, h = map(int, icon["sizes"].split("x"))
                check(icon["drawn"] == [w, h], f"manifest icon {icon}")
            check({i["purpose"] for i in found["icons"]} == {"any", "maskable"}, f"purposes {found['icons']}")
            check(found["touch"] == [180, 180], f"touch icon {found['touch']}")
            print(f"{os.path.basename(logo)}: Chromium asked for {sorted(asked)}")
    print("ok")


if __name__ == "__main__":
    main()
