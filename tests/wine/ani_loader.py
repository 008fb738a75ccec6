"""The Windows cursor loader animates the .ani files bmpf reads and writes,
the same way: animated cursors built chunk by chunk from cursors bmpf
makes, whole and with the faults of real files, and those bmpf animate
writes, are loaded by ani_load_check under wine
at 32 and 48 pixels and stepped through; every step must show the frame
bmpf info gives it (known by its colour), with that frame's hot spot at
that size, and the step's rate. Files both refuse are listed too.

What wine 8's loader does otherwise, and bmpf does not follow, measured
with ani_load_check (so left out here):
  - a RIFF size past the end of the file, a frame of odd size with its pad
    byte, an anih that counts more frames than the file holds, and frames
    that are no icon file or whose page list is cut short crash the loader
    (a read past its buffer); bmpf reads the first three and refuses the
    last two in words;
  - with a seq chunk it takes each step's rate from the rate of the step's
    frame; bmpf gives step N rate N, as gdk-pixbuf's loader does;
  - steps past a seq chunk, and rates past a rate chunk, are read from the
    bytes after the table; bmpf stops at the seq chunk's end and gives the
    missing rates the header's default rate;
  - an anih of 0 steps is one step of rate 0; bmpf shows each frame once;
  - a short anih or no frames give a cursor of one unreadable step; bmpf
    refuses both.

  ani_loader.py --bmpf LINUX_BMPF --check ani_load_check.exe"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool"))
import ani_files  # noqa: E402

ARGS = None
WINE_OR_SKIP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_or_skip.sh")
COLOURS = [0xFF0000, 0x00FF00, 0x0000FF]  # frame i is opaque COLOURS[i]


def bmpf(*args):
    run = subprocess.run([ARGS.bmpf, *map(str, args)], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"bmpf {' '.join(map(str, args))}: {run.stderr}")
    return run.stdout


def frames():
    """Three cursors of one opaque colour each, at 32 and 48 pixels, frame
    i's hot spot (i + 1, 2i + 1) at 32 and scaled at 48."""
    out = []
    for i, colour in enumerate(COLOURS):
        Image.new("RGBA", (48, 48), (colour >> 16, colour >> 8 & 255, colour & 255, 255)).save(f"c{i}.png")
        x, y = i + 1, 2 * i + 1
        bmpf("icon", f"c{i}.cur", f"c{i}.png", "--force", "--sizes", "32,48",
             "--hotspot", f"{x},{y}", "--hotspot", f"{x * 3 // 2},{y * 3 // 2}")
        with open(f"c{i}.cur", "rb") as f:
            out.append(f.read())
    return out


def cases(fr):
    """(name, bytes) of the files Windows and bmpf read alike."""
    odd = fr[0] + b"\x00"
    return [
        ("whole, title, rates", ani_files.ani(fr, rates=[3, 9, 12], title=b"Busy", author=b"bmpf")),
        ("sequence", ani_files.ani(fr, sequence=[2, 0, 1, 0])),
        ("RIFF size too small", ani_files.ani(fr, riff_size=100)),
        ("odd frame unpadded", ani_files.ani([odd, fr[1]], pad=False)),
        ("no rate, no seq", ani_files.ani(fr, order=("anih", "fram"), rate=7)),
        ("header steps past the frames", ani_files.ani(fr, steps=5)),
        ("header steps fewer than the sequence", ani_files.ani(fr, sequence=[2, 1, 0, 1], steps=2)),
        ("header frames too few", ani_files.ani(fr, header_frames=2)),
        ("seq without its flag", ani_files.ani(fr, sequence=[2, 2, 2], flags=1)),
        ("sequence flag without seq", ani_files.ani(fr, flags=3)),
        ("sequence past the last frame", ani_files.ani(fr, sequence=[0, 3])),
        ("bytes after the last chunk", ani_files.ani(fr) + b"\x01\x02\x03"),
        ("anih size field wrong", ani_files.ani(fr).replace(b"anih\x24\0\0\0\x24", b"anih\x24\0\0\0\x20", 1)),
        ("rate 0", ani_files.ani(fr, rate=0)),
    ]


def made_by_bmpf():
    """(name, bytes) of animated cursors bmpf animate writes: from PNG frames
    at three sizes (a PNG-stored 256 page makes a frame of odd size) with a
    hot spot and per-step rates, and from cursor frames with a sequence (at
    one rate: wine gives a step its frame's rate)."""
    bmpf("animate", "from-png.ani", "c0.png", "c1.png", "c2.png", "--sizes", "32,48,256", "--hotspot", "12,6",
         "--rates", "3,9,12", "--title", "Busy")
    bmpf("animate", "from-cur.ani", "c0.cur", "c1.cur", "c2.cur", "--sequence", "3,1,2,1", "--rate", "5")
    out = []
    for name in ("from-png.ani", "from-cur.ani"):
        with open(name, "rb") as f:
            out.append((f"bmpf animate {name}", f.read()))
    return out


def refused(fr):
    return [
        ("no anih", ani_files.ani(fr, order=("fram",))),
        ("raw bitmap frames", ani_files.ani(fr, flags=0)),
    ]


def windows_steps(paths, size):
    """{path: [(rate, hot x, hot y, width, rgb)] as the loader steps the
    cursor, or None when it refuses it}, from one run of the loader."""
    run = subprocess.run(["wine", ARGS.check, str(size), *paths], capture_output=True, text=True)
    found, path = {}, None
    for line in run.stdout.splitlines():
        f = line.split()
        if f[0] == "file":
            path = line[5:]
            found[path] = []
        elif f[0] == "refused":
            found[path] = None
        elif f[0] == "step":
            if len(f) != 12:
                sys.exit(f"{path}: the loader says {line!r}")
            found[path].append((int(f[3]), int(f[5]), int(f[6]), int(f[8]), int(f[11], 16)))
    if sorted(found) != sorted(paths):
        sys.exit(f"the loader stopped: {run.stderr[-2000:]}")
    return found


def bmpf_steps(path, size):
    """The same as bmpf info gives it: each step's frame's page of that size."""
    info = json.loads(bmpf("info", "--json", path))[0]
    pages = {(p["frame"], p["width"]): p for p in info["pages"]}
    return [(s["rate"], pages[s["frame"], size]["hotSpot"]["x"], pages[s["frame"], size]["hotSpot"]["y"], size,
             COLOURS[s["frame"] - 1]) for s in info["steps"]]


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bmpf", required=True)
    parser.add_argument("--check", required=True)
    ARGS = parser.parse_args()
    ARGS.bmpf = os.path.abspath(ARGS.bmpf)
    ARGS.check = os.path.abspath(ARGS.check)
    check = subprocess.run(["sh", WINE_OR_SKIP], capture_output=True, text=True)
    if check.returncode != 0:
        print(check.stdout, end="")
        sys.exit(check.returncode)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        fr = frames()
        paths = {}
        made = cases(fr) + made_by_bmpf()
        for name, data in made + refused(fr):
            paths[name] = name.replace(" ", "-").replace(",", "") + ".ani"
            with open(paths[name], "wb") as f:
                f.write(data)
        for size in (32, 48):
            windows = windows_steps(list(paths.values()), size)
            for name, _ in made:
                have, want = windows[paths[name]], bmpf_steps(paths[name], size)
                ok = have == want
                print(f"{name} at {size}: {'ok' if ok else f'Windows steps {have}, bmpf {want}'}")
                failures += not ok
        for name, _ in refused(fr):
            words = subprocess.run([ARGS.bmpf, "info", paths[name]], capture_output=True, text=True)
            ok = windows[paths[name]] is None and words.returncode == 1 and "does not read" in words.stderr
            print(f"{name}: {'refused by both' if ok else 'not refused by both: ' + words.stderr.strip()}")
            failures += not ok
    if failures:
        sys.exit(f"{failures} files were not animated as bmpf reads them")
    print("every step of every file shown as bmpf reads it")


if __name__ == "__main__":
    main()
