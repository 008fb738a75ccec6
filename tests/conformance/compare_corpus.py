#!/usr/bin/python3
"""Compares what `bmpf convert` writes for every corpus file with Pillow, pixel
for pixel in RGBA, and where Pillow differs or refuses (it misreads some
run-length files) with ImageMagick.

Every file (every page of an icon or cursor file) must have a line in the
expectations file:
    PATH PAGE equal                 same pixels as Pillow
    PATH PAGE equal-im   # why      same as ImageMagick, Pillow differs
    PATH PAGE scaled-im  # why      same as ImageMagick but for how a bit-field
                                    channel of n bits is scaled to 8: bmpf
                                    spreads the file's value v over the full
                                    range, round(v * 255 / (2^n - 1)) (15 of 4
                                    bits gives 255), ImageMagick 6 mostly
                                    shifts it (240). Below 8 bits v is found
                                    from ImageMagick's value and bmpf's must
                                    be its full-range value (within 1); from
                                    8 bits on the two are within 1
    PATH PAGE equal-to OTHER # why  neither reads it; the same pixels as bmpf
                                    gives for the corpus file OTHER (one that
                                    holds the same picture in another form)
    PATH PAGE differs    # why      neither agrees (the reason says why)
    PATH PAGE refused CODE # why    refused with the module's CODE (0: fltInfo
                                    does not know the file; tool: refused by
                                    bmpf itself, e.g. too large for its RGBA
                                    buffer or a compression it does not read)
A file without a line, a line without a file, or an outcome other than the
expected one fails the run. --write prints the lines for the present outcomes.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tool"))
from bmpf_support import bmpf, parse_args  # noqa: E402

EXTENSIONS = (".bmp", ".dib", ".ico", ".cur")


def corpus_files(root):
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if name.lower().endswith(EXTENSIONS):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root), path


def icon_pages(data):
    """(type, entries) of an icon or cursor directory, else (0, [])."""
    if len(data) < 6:
        return 0, []
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind not in (1, 2) or count == 0:
        return 0, []
    entries = []
    for i in range(count):
        at = 6 + 16 * i
        if at + 16 > len(data):
            break
        w, h = data[at], data[at + 1]
        offset = struct.unpack_from("<I", data, at + 12)[0]
        entries.append((w, h, offset))
    return kind, entries


def pillow_rgba(path, kind, entries, page):
    try:
        im = Image.open(path)
        if kind == 1:
            offset = entries[page - 1][2]
            for idx, e in enumerate(im.ico.entry):
                if e["offset"] == offset:
                    im = im.ico.frame(idx)
                    break
            else:
                return None
        elif kind == 2:
            # Pillow reads one image of a cursor: the first that is larger
            # than every one before it.
            best = 0
            for i, (w, h, _) in enumerate(entries):
                if w > entries[best][0] and h > entries[best][1]:
                    best = i
            if best != page - 1:
                return None
        im.load()
        im = im.convert("RGBA")
        return im.size, im.tobytes()
    except Exception:
        return None


def magick_rgba(path, page):
    try:
        size = subprocess.run(["convert-im6.q16", f"{path}[{page - 1}]", "-format", "%w %h", "info:"],
                              capture_output=True, timeout=60, check=True).stdout.split()
        raw = subprocess.run(["convert-im6.q16", f"{path}[{page - 1}]", "-depth", "8", "RGBA:-"],
                             capture_output=True, timeout=60, check=True).stdout
        return (int(size[0]), int(size[1])), raw
    except Exception:
        return None


def channel_widths(data):
    """Bits of the red, green, blue and alpha masks of a 16- or 32-bit bitmap
    with bit fields (compression 3 or 6), else None."""
    if len(data) < 54 or data[:2] != b"BM":
        return None
    size = struct.unpack_from("<I", data, 14)[0]
    bits, compression = struct.unpack_from("<HI", data, 28)
    if bits not in (16, 32) or compression not in (3, 6) or size == 64 or (size != 40 and size < 52):
        return None
    at, count = (54, 4 if size >= 56 else 3) if size >= 52 else (14 + size, 4 if compression == 6 else 3)
    if len(data) < at + 4 * count:
        return None
    masks = list(struct.unpack_from("<%dI" % count, data, at)) + [0] * (4 - count)
    return [bin(m).count("1") for m in masks]


def full_range(ours, theirs, n):
    """True when our value of an n-bit channel is the full-range value of
    the file's value as ImageMagick's value shows it: shifted up (t is about
    v * 2^(8-n)), or for some 5-bit channels scaled (t about v * 255 / max)."""
    if n >= 8:
        return abs(ours - theirs) <= 1
    top = (1 << n) - 1
    step = 1 << (8 - n)
    # ImageMagick's own rounding may leave it up to 2 below v * 2^(8-n).
    for v in {theirs // step, (theirs + 2) // step, round(theirs * top / 255)}:
        v = min(v, top)
        if abs(ours - (v * 255 + top // 2) // top) <= 1:
            return True
    return False


def scaled_alike(ours, theirs, widths):
    """True when two RGBA decodes differ only as channel scaling explains."""
    if ours[0] != theirs[0] or len(ours[1]) != len(theirs[1]):
        return False
    # A channel without a mask is 0, alpha without one opaque, in both.
    return all(a == b if widths[i % 4] == 0 else full_range(a, b, widths[i % 4])
               for i, (a, b) in enumerate(zip(ours[1], theirs[1])))


def bmpf_rgba(path, page, tmp):
    out = os.path.join(tmp, "out.png")
    if os.path.exists(out):
        os.remove(out)
    run = bmpf("convert", path, out, "--page", page, timeout=60)
    if run.returncode != 0:
        m = re.search(r"\(code (-?\d+)\)", run.stderr)
        return None, m.group(1) if m else "tool", run.stderr.strip()
    im = Image.open(out)
    im.load()
    return (im.size, im.convert("RGBA").tobytes()), None, ""


def outcome(rel, path, page, kind, entries, data, tmp):
    ours, code, message = bmpf_rgba(path, page, tmp)
    if ours is None:
        return ("refused", code), message
    if pillow_rgba(path, kind, entries, page) == ours:
        return ("equal",), ""
    magick = magick_rgba(path, page)
    if magick == ours:
        return ("equal-im",), ""
    widths = None if kind else channel_widths(data)
    if magick and widths and scaled_alike(ours, magick, widths):
        return ("scaled-im",), ""
    return ("differs",), ""


def same_as_other(corpus, path, page, other, tmp):
    """("equal-to", OTHER) when bmpf gives the same pixels for this page as
    for page 1 of the corpus file OTHER, else ("differs",)."""
    if len(other) != 1:
        return ("differs",)
    theirs = bmpf_rgba(os.path.join(corpus, other[0]), 1, tmp)[0]
    ours = bmpf_rgba(path, page, tmp)[0]
    return ("equal-to", other[0]) if theirs is not None and theirs == ours else ("differs",)


def read_expectations(path):
    expected = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            body = line.split("#", 1)[0].split()
            if not body:
                continue
            expected[(body[0], int(body[1]))] = (tuple(body[2:]), number)
    return expected


def add_options(parser):
    """The corpus, its expected outcomes, and --write to print them instead."""
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--expect", required=True)
    parser.add_argument("--write", action="store_true")


def main():
    args, _ = parse_args(add_options)
    if not os.path.isdir(args.corpus):
        print(f"skipped: no corpus at {args.corpus}")
        return 77

    expected = {} if args.write else read_expectations(args.expect)
    failures = []
    seen = set()
    tally = {}
    with tempfile.TemporaryDirectory() as tmp:
        for rel, path in corpus_files(args.corpus):
            with open(path, "rb") as f:
                data = f.read()
            kind, entries = icon_pages(data)
            for page in range(1, (len(entries) if kind else 1) + 1):
                got, message = outcome(rel, path, page, kind, entries, data, tmp)
                key = (rel, page)
                seen.add(key)
                want = expected.get(key)
                if want and want[0][0] == "equal-to" and got == ("differs",):
                    got = same_as_other(args.corpus, path, page, want[0][1:], tmp)
                tally[got[0]] = tally.get(got[0], 0) + 1
                if args.write:
                    print(rel, page, *got, ("# " + message) if message else "")
                    continue
                if want is None:
                    failures.append(f"{rel} page {page}: no expectation (outcome: {' '.join(got)})")
                elif want[0] != got:
                    failures.append(f"{rel} page {page}: have {' '.join(got)}, want {' '.join(want[0])} "
                                    f"(line {want[1]}) {message}")
    for key, (_, number) in expected.items():
        if key not in seen:
            failures.append(f"{key[0]} page {key[1]}: expectation on line {number} for no file")
    print("outcomes:", ", ".join(f"{k} {v}" for k, v in sorted(tally.items())))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
