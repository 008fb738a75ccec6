"""Small hostile icons, cursors, bitmaps and PNG files for bmpf's readers.

FILES maps a name saying what each file is to a function that builds its
bytes (built on demand: a few are a few hundred KB). Run as
`hostile_files.py OUTDIR` to write them all into OUTDIR (fuzz seeds).
Bitmap and icon headers come from bmpf_support's builders, field by field;
PNG streams are built here with zlib, their CRCs right unless a file says
otherwise."""
import os
import struct
import sys
import zlib

import ani_files
from bmpf_support import CURSOR, ICON, bitmap_file, icon_directory, icon_entry, info_header, row_size

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


# PNG streams.

def chunk(kind, data, bad_crc=False):
    """A PNG chunk, its CRC one bit off with `bad_crc`."""
    crc = zlib.crc32(kind + data) ^ (1 if bad_crc else 0)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def ihdr(width, height, depth, colour_type):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))


def png(width, height, depth, colour_type, body):
    """Signature, IHDR, the chunks of `body`, IEND."""
    return PNG_SIGNATURE + ihdr(width, height, depth, colour_type) + body + chunk(b"IEND", b"")


def rgba_png(side, bad_crc=False):
    """A valid side x side RGBA image (a gradient), or its IDAT CRC wrong."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 16 & 255, y * 16 & 255, 128, 255)) for x in range(side))
                    for y in range(side))
    return png(side, side, 8, 6, chunk(b"IDAT", zlib.compress(rows), bad_crc))


def palette_png_with(extra):
    """A 1 x 1 palette image with the chunk bytes `extra` right after IHDR,
    where a search for the palette starts."""
    plte = chunk(b"PLTE", bytes((255, 0, 0)))
    idat = chunk(b"IDAT", zlib.compress(b"\0\0"))
    return png(1, 1, 8, 3, extra + plte + idat)


def zero_rows_png(width, height, depth, colour_type, rows):
    """IHDR of width x height; IDAT holds `rows` rows of zeros, compressed
    at level 9 in pieces so the whole stream is never in memory at once."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row = bytes(1 + (width * depth * channels + 7) // 8)
    z = zlib.compressobj(9)
    parts = [z.compress(row) for _ in range(rows)]
    data = b"".join(parts) + z.flush()
    return png(width, height, depth, colour_type, chunk(b"IDAT", data))


# Icons and cursors.

def entry(width, height, bits, size, offset, hotspot=None):
    """A 16-byte directory entry; a side of 256 or more is stored as 0."""
    colours = 1 << bits if bits < 8 else 0
    first, second = hotspot if hotspot else (1, bits)  # planes and bits, or the hot spot
    return icon_entry(width, height, size, offset, planes=first, bits=second, colours=colours)


def icon(pages, kind=ICON, count=None, sizes=None):
    """An icon or cursor of `pages`, each (bytes, width, height, bits) laid
    out after the directory in order; `count` and `sizes` override the
    directory's page count and the entries' byte counts."""
    offset = 6 + 16 * len(pages)
    entries, images = b"", b""
    for i, (data, width, height, bits) in enumerate(pages):
        size = sizes[i] if sizes else len(data)
        entries += entry(width, height, bits, size, offset + len(images))
        images += data
    return icon_directory(len(pages) if count is None else count, kind) + entries + images


def icon_bitmap(width, height, held=None):
    """A 1-bit icon page: 40-byte header (height doubled for the mask),
    black and white palette, colour rows then mask rows; `held` keeps only
    that many bytes of the rows (None: all of them)."""
    stride = row_size(width, 1)
    rows = stride * height * 2
    header = info_header(width, height * 2, 1, 0, stride * height)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    pixels = bytes((i * 0x55) & 0xFF for i in range(rows if held is None else held))
    return header + palette + pixels


def png_page(data):
    """An icon page entry for a PNG stream (directory says 256 x 256, 32 bits)."""
    return (data, 256, 256, 32)


# Bitmaps.

def bmp(width, height, bits, pixel_bytes):
    """A Windows bitmap of a 40-byte header claiming width x height, a grey
    palette for 1 to 8 bits, then `pixel_bytes` (however few)."""
    colours = 1 << bits if bits <= 8 else 0
    info = info_header(width, height, bits, 0, (row_size(width, bits) * height) & 0xFFFFFFFF, 2835)
    palette = b"".join(bytes((i * 255 // max(colours - 1, 1),) * 3 + (0,)) for i in range(colours))
    return bitmap_file(info, palette, pixel_bytes)


def rle8_bmp(width, height, data):
    """An 8-bit run-length bitmap (grey palette) of the run-length `data`."""
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    return head + info + palette + data


def one_bit_bmp(width, height):
    """A 1-bit bitmap that holds every row (stripes): stride x height bytes."""
    return bmp(width, height, 1, bytes((0xF0,)) * (row_size(width, 1) * height))


# The table. 12 + 0xFFFFFFF4 is 0 in 32 bits: a walk that adds it stays on
# the chunk for ever. The loop chunk follows IHDR (25 bytes), and 12 + its
# length is -25 in 32 bits: IHDR, the loop chunk, IHDR, ... for ever.
FILES = {
    "ico-png-chunk-length-fffffff4-before-plte.ico": lambda: icon([png_page(
        palette_png_with(struct.pack(">I", 0xFFFFFFF4) + b"tEXt"))]),
    "ico-png-chunk-length-loops-back-to-ihdr-before-plte.ico": lambda: icon([png_page(
        palette_png_with(struct.pack(">I", (-12 - 25) & 0xFFFFFFFF) + b"tEXt"))]),
    "ico-png-page-size-7ffffff0.ico": lambda: icon([png_page(rgba_png(1))], sizes=[0x7FFFFFF0]),
    "ico-png-page-size-fffffff0.ico": lambda: icon([png_page(rgba_png(1))], sizes=[0xFFFFFFF0]),
    "ico-png-page-65535x65535.ico": lambda: icon([png_page(zero_rows_png(65535, 65535, 8, 6, 1))]),
    "png-65535x65535.png": lambda: zero_rows_png(65535, 65535, 8, 6, 1),
    # Valid and whole: 16384 rows of zeros, a gigabyte as RGBA.
    "ico-png-page-1bit-16384x16384.ico": lambda: icon([png_page(zero_rows_png(16384, 16384, 1, 0, 16384))]),
    "ico-directory-claims-65535-pages.ico": lambda: icon([(icon_bitmap(1, 1), 1, 1, 1)] * 2, count=65535),
    "ico-bitmap-pages-32768x1-and-1x32768.ico": lambda: icon(
        [(icon_bitmap(32768, 1), 32768, 1, 1), (icon_bitmap(1, 32768), 1, 32768, 1)]),
    # Width x 256 passes 2^31; width x height passes 2^27 by 256.
    "ico-bitmap-page-8388624x16.ico": lambda: icon([(icon_bitmap(8388624, 16, held=4096), 8388624, 16, 1)]),
    # 22 + 40 + 8 + 128 = 198 bytes.
    "ico-bitmap-page-65535x65535-198-bytes.ico": lambda: icon([(icon_bitmap(65535, 65535, held=128), 65535, 65535, 1)]),
    # 54 + 3 bytes: not one of its rows of 9474192 bytes.
    "bmp-24bit-3158064x48-57-bytes.bmp": lambda: bmp(3158064, 48, 24, b"\0\0\0"),
    # 62 + 26 bytes: 6 of its 16777210 rows.
    "bmp-1bit-6x16777210-88-bytes.bmp": lambda: bmp(6, 16777210, 1, bytes(26)),
    # Just under 2^27 pixels (1.2 GB as RGBA), no pixel bytes at all.
    "bmp-24bit-11585x11585-no-pixel-bytes.bmp": lambda: bmp(11585, 11585, 24, b""),
    "bmp-32bit-0x1056964608.bmp": lambda: bmp(0, 1056964608, 32, bytes(146)),
    # Just under 2^27 pixels whose run-length data ends at once: every
    # pixel blank.
    "bmp-rle8-11585x11585-ends-at-once.bmp": lambda: rle8_bmp(11585, 11585, b"\0\1"),
    "ico-png-page-bad-idat-crc.ico": lambda: icon([png_page(rgba_png(16, bad_crc=True))]),
}

# Legitimate and only large in count: 4096 pages that all point at the same
# 1 x 1 bitmap image (6 + 4096 x 16 + 56 bytes).
MANY_PAGES = "cur-4096-pages-of-1x1.cur"


def many_pages_cursor(pages=4096):
    image = icon_bitmap(1, 1)
    offset = 6 + 16 * pages
    entries = b"".join(entry(1, 1, 1, len(image), offset, hotspot=(0, 0)) for _ in range(pages))
    return icon_directory(pages, CURSOR) + entries + image


FILES[MANY_PAGES] = many_pages_cursor
# Well-formed: an icon of an RGBA and a palette PNG page, where the fuzz
# targets start on PNG pages.
FILES["ico-png-pages-well-formed.ico"] = lambda: icon([png_page(rgba_png(16)), png_page(palette_png_with(b""))])


# Animated cursors: one whole, and the faults of real files a reader meets
# (seeds for the fuzz targets; test_ani.py reads them too).
TINY_CURSOR = icon([(icon_bitmap(1, 1), 1, 1, 1)], kind=CURSOR)
FILES["ani-two-frames-sequenced.ani"] = lambda: ani_files.ani(
    [TINY_CURSOR, TINY_CURSOR], rates=[3, 9, 6], sequence=[1, 0, 1], title=b"seed", author=b"bmpf")
FILES["ani-riff-size-0-odd-frame-unpadded.ani"] = lambda: ani_files.ani(
    [TINY_CURSOR + b"\0", TINY_CURSOR], riff_size=0, pad=False)
FILES["ani-sequence-shows-frame-9-of-1.ani"] = lambda: ani_files.ani([TINY_CURSOR], sequence=[8])
FILES["ani-header-claims-4g-steps-and-frames.ani"] = lambda: ani_files.ani(
    [TINY_CURSOR], steps=0xFFFFFFFF, header_frames=0xFFFFFFFF)


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for name, build in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(build())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: hostile_files.py OUTDIR")
    write_all(sys.argv[1])
