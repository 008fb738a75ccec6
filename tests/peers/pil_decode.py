# Decodes image pages with Pillow for the peer tests. Arguments: triples of
# file, page (from 1) and output; each output gets the width and height as
# two little-endian 32-bit words, then the pixels as RGBA, top row first.
import struct
import sys

from PIL import Image

args = sys.argv[1:]
for i in range(0, len(args), 3):
    path, page, out = args[i], int(args[i + 1]), args[i + 2]
    im = Image.open(path)
    if im.format == "ICO":
        im = im.ico.frame(page - 1)
    im = im.convert("RGBA")
    with open(out, "wb") as f:
        f.write(struct.pack("<II", im.size[0], im.size[1]) + im.tobytes())
