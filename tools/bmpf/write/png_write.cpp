#include "write/png_write.h"

#include <spng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <vector>

#include "write/colour_count.h"

namespace bmpf_tool {
namespace {

uint64_t PixelsPerMetre(int32_t dpi) { return (static_cast<uint64_t>(dpi) * 10000 + 127) / 254; }

// PNG holds pixels per metre up to 2^31 - 1: a resolution past that (a
// header can claim any) is left out rather than fail the whole image.
constexpr uint64_t kMostPixelsPerMetre = 0x7FFFFFFF;

// What one PNG holds: its header fields, palette, and a way to fetch each row
// top first as the PNG stores it.
struct PngRows {
  uint32_t width = 0, height = 0;
  int32_t xDpi = 0, yDpi = 0;
  uint8_t colorType = SPNG_COLOR_TYPE_TRUECOLOR;
  uint8_t bitDepth = 8;
  std::vector<uint8_t> palette;  // red, green, blue per entry (indexed only)
  size_t rowBytes = 0;
  std::function<const uint8_t*(uint32_t y, uint8_t* scratch)> row;
};

// Rows of colour pass through all five filters, each row taking the one
// whose bytes sum least, then deflate. On photographs, whose detail defeats
// long matches, run-length matching (Z_RLE) is smaller than the default
// search and costs a fraction of it; on drawn pictures the search wins by
// far. A band of rows is compressed both ways to choose.
constexpr int kDeflateDefault = 0, kDeflateRle = 3;  // zlib's strategy numbers
constexpr int kDeflateLevel = 6;
constexpr uint32_t kTrialRows = 48;

void SetDeflate(spng_ctx* ctx, int strategy) {
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kDeflateLevel);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, strategy);
}

// Sets the header of a PNG of `height` of the rows.
int SetHeader(spng_ctx* ctx, const PngRows& rows, uint32_t height) {
  spng_ihdr ihdr = {};
  ihdr.width = rows.width;
  ihdr.height = height;
  ihdr.bit_depth = rows.bitDepth;
  ihdr.color_type = rows.colorType;
  return spng_set_ihdr(ctx, &ihdr);
}

// Encodes rows [first, first + count) as the whole image; SPNG_EOI once the
// last is in.
int EncodeRows(spng_ctx* ctx, const PngRows& rows, uint32_t first, uint32_t count) {
  int rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  std::vector<uint8_t> scratch(rows.rowBytes);
  for (uint32_t y = first; rc == 0 && y < first + count; ++y) {
    rc = spng_encode_row(ctx, rows.row(y, scratch.data()), rows.rowBytes);
  }
  return rc;
}

// Bytes of the PNG that rows [first, first + count) alone make with a
// strategy, or 0 when it could not be made.
size_t TrialSize(const PngRows& rows, uint32_t first, uint32_t count, int strategy) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) return 0;
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  SetDeflate(ctx, strategy);
  int rc = SetHeader(ctx, rows, count);
  if (rc == 0) rc = EncodeRows(ctx, rows, first, count);
  size_t size = 0;
  void* png = rc == SPNG_EOI ? spng_get_png_buffer(ctx, &size, &rc) : nullptr;
  free(png);
  spng_ctx_free(ctx);
  return png ? size : 0;
}

// The strategy for colour rows: run-length unless the search is smaller on
// a band from the middle of the picture.
int ChooseStrategy(const PngRows& rows) {
  if (rows.colorType == SPNG_COLOR_TYPE_INDEXED || rows.height < 2 * kTrialRows) return kDeflateDefault;
  const uint32_t first = rows.height / 2 - kTrialRows / 2;
  const size_t rle = TrialSize(rows, first, kTrialRows, kDeflateRle);
  const size_t search = TrialSize(rows, first, kTrialRows, kDeflateDefault);
  return rle != 0 && rle <= search ? kDeflateRle : kDeflateDefault;
}

std::string Encode(spng_ctx* ctx, const PngRows& rows) {
  int rc = SetHeader(ctx, rows, rows.height);
  if (rc == 0 && !rows.palette.empty()) {
    spng_plte plte = {};
    plte.n_entries = static_cast<uint32_t>(rows.palette.size() / 3);
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
      plte.entries[i] = {rows.palette[3 * i], rows.palette[3 * i + 1], rows.palette[3 * i + 2], 255};
    }
    rc = spng_set_plte(ctx, &plte);
  }
  const uint64_t xPpm = rows.xDpi > 0 ? PixelsPerMetre(rows.xDpi) : 0, yPpm = rows.yDpi > 0 ? PixelsPerMetre(rows.yDpi) : 0;
  if (rc == 0 && xPpm > 0 && yPpm > 0 && xPpm <= kMostPixelsPerMetre && yPpm <= kMostPixelsPerMetre) {
    spng_phys phys = {static_cast<uint32_t>(xPpm), static_cast<uint32_t>(yPpm), 1};  // unit 1: metre
    rc = spng_set_phys(ctx, &phys);
  }
  SetDeflate(ctx, ChooseStrategy(rows));
  if (rc == 0) rc = EncodeRows(ctx, rows, 0, rows.height);
  if (rc == SPNG_EOI) rc = 0;
  return rc == 0 ? "" : spng_strerror(rc);
}

std::string WriteRows(const std::string& path, const PngRows& rows) {
  if (rows.width == 0 || rows.height == 0) return "PNG cannot hold an image of no pixels";
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return "cannot create the file";
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  std::string error;
  if (!ctx) {
    error = "out of memory";
  } else {
    error = spng_set_png_file(ctx, out) == 0 ? Encode(ctx, rows) : "cannot create the file";
    spng_ctx_free(ctx);
  }
  // A failed write leaves libspng in a state it only calls non-recoverable:
  // the stream's error says what happened.
  if (ferror(out)) error = "write failed (disk full?)";
  if (fclose(out) != 0 && error.empty()) error = "write failed (disk full?)";
  if (!error.empty()) remove(path.c_str());
  return error;
}

bool Opaque(const RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// A bitmap's stored row for the PNG row y (top first).
const uint8_t* StoredRow(const BitmapRecord& b, uint32_t y) {
  const uint32_t h = static_cast<uint32_t>(b.height);
  const uint32_t stored = b.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - y : y;
  return HostBitmapPixels(&b) + size_t{stored} * static_cast<uint32_t>(b.bytesPerRow);
}

// Rows common to both bitmap layouts.
PngRows BitmapRows(const BitmapRecord& b) {
  PngRows rows;
  rows.width = static_cast<uint32_t>(b.width);
  rows.height = static_cast<uint32_t>(b.height);
  rows.xDpi = b.xResolution;
  rows.yDpi = b.yResolution;
  return rows;
}

// Entries the PNG palette needs: the bitmap's own, and when the pixels use
// indices past them, up to the highest one (black, as those pixels show).
size_t PaletteEntriesNeeded(SourceImage& image, int32_t count) {
  const size_t full = size_t{1} << image.Bitmap().bitsPerPixel;
  size_t n = count < 1 ? 1 : static_cast<size_t>(count);
  if (n >= full) return full;
  const std::array<bool, 256>& used = image.UsedIndices();
  for (size_t i = n; i < full; ++i) {
    if (used[i]) n = i + 1;
  }
  return n;
}

// A palette bitmap as stored: PNG packs indices as the bitmap does, first
// pixel in the high bits.
std::string WriteIndexed(const std::string& path, SourceImage& image, const uint8_t* entries, int32_t count) {
  const BitmapRecord& b = image.Bitmap();
  const size_t n = PaletteEntriesNeeded(image, count);
  PngRows rows = BitmapRows(b);
  rows.colorType = SPNG_COLOR_TYPE_INDEXED;
  rows.bitDepth = static_cast<uint8_t>(b.bitsPerPixel);
  rows.palette.assign(3 * n, 0);
  for (size_t i = 0; i < n && i < static_cast<size_t>(count); ++i) {
    rows.palette[3 * i] = entries[4 * i + 2];
    rows.palette[3 * i + 1] = entries[4 * i + 1];
    rows.palette[3 * i + 2] = entries[4 * i];
  }
  rows.rowBytes = (size_t{rows.width} * static_cast<uint32_t>(b.bitsPerPixel) + 7) / 8;
  rows.row = [&b](uint32_t y, uint8_t*) { return StoredRow(b, y); };
  return WriteRows(path, rows);
}

// A 24-bit bitmap of at most 256 colours as an indexed PNG of those colours
// at the smallest depth that holds them: the same pixels in far fewer bytes.
std::string WriteFewColours(const std::string& path, const BitmapRecord& b, const ColourSet& set) {
  PngRows rows = BitmapRows(b);
  const size_t n = set.Size();
  const uint32_t depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8, perByte = 8 / depth;
  rows.colorType = SPNG_COLOR_TYPE_INDEXED;
  rows.bitDepth = static_cast<uint8_t>(depth);
  for (uint32_t c : set.Colours()) {
    rows.palette.insert(rows.palette.end(),
                        {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  rows.rowBytes = (size_t{rows.width} * depth + 7) / 8;
  rows.row = [&b, &set, &rows, depth, perByte](uint32_t y, uint8_t* out) {
    const uint8_t* in = StoredRow(b, y);
    memset(out, 0, rows.rowBytes);
    uint32_t last = 0xFFFFFFFF, index = 0;
    for (uint32_t x = 0; x < rows.width; ++x, in += 3) {
      const uint32_t c = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
      if (c != last) last = c, index = set.IndexOf(c);
      out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | index << (8 - depth * (x % perByte + 1)));
    }
    return static_cast<const uint8_t*>(out);
  };
  return WriteRows(path, rows);
}

// A 24-bit bitmap's blue, green, red rows turned to red, green, blue.
std::string WriteTrueColour(const std::string& path, const BitmapRecord& b) {
  PngRows rows = BitmapRows(b);
  rows.rowBytes = size_t{rows.width} * 3;
  rows.row = [&b, &rows](uint32_t y, uint8_t* out) {
    const uint8_t* in = StoredRow(b, y);
    for (size_t i = 0; i < rows.rowBytes; i += 3) {
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
    }
    return static_cast<const uint8_t*>(out);
  };
  return WriteRows(path, rows);
}

}  // namespace

std::string WritePngRgba(const std::string& path, const RgbaImage& image) {
  PngRows rows;
  rows.width = image.width;
  rows.height = image.height;
  rows.xDpi = image.xDpi;
  rows.yDpi = image.yDpi;
  const uint8_t* pixels = image.pixels.data();
  const size_t rgbaRow = size_t{image.width} * 4;
  if (Opaque(image)) {
    rows.rowBytes = size_t{image.width} * 3;
    rows.row = [pixels, rgbaRow, &rows](uint32_t y, uint8_t* out) {
      const uint8_t* in = pixels + y * rgbaRow;
      for (size_t i = 0, o = 0; o < rows.rowBytes; i += 4, o += 3) memcpy(out + o, in + i, 3);
      return static_cast<const uint8_t*>(out);
    };
  } else {
    rows.colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    rows.rowBytes = rgbaRow;
    rows.row = [pixels, rgbaRow](uint32_t y, uint8_t*) { return pixels + y * rgbaRow; };
  }
  return WriteRows(path, rows);
}

std::string WritePng(const std::string& path, SourceImage& image) {
  if (image.HasBitmap() && !HostBitmapMask(&image.Bitmap())) {
    const BitmapRecord& b = image.Bitmap();
    int32_t count = 0;
    const bool indexed = b.bitsPerPixel == 1 || b.bitsPerPixel == 4 || b.bitsPerPixel == 8;
    const uint8_t* entries = indexed ? HostPaletteEntries(b.paletteHandle, &count) : nullptr;
    if (entries) return WriteIndexed(path, image, entries, count);
    if (b.bitsPerPixel == 24) {
      ColourSet colours(256);
      return AddBitmapColours(b, &colours) ? WriteFewColours(path, b, colours) : WriteTrueColour(path, b);
    }
  }
  const std::string error = image.ToRgba();
  if (!error.empty()) return error;
  return WritePngRgba(path, image.Rgba());
}

}  // namespace bmpf_tool
