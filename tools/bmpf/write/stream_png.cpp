// An image read by bands written as PNG, top row first, a strip at a time.
#include <string.h>

#include <functional>
#include <vector>

#include "write/colour_count.h"
#include "write/png_stream.h"
#include "write/stream_output.h"

namespace bmpf_tool {
namespace {

// Turns one stored row into a row of the PNG's layout.
using RowLayout = std::function<void(const uint8_t* stored, uint8_t* out)>;

// The stored row that is row y of the picture, counted from the top.
uint32_t StoredIndex(const BitmapRecord& image, uint32_t y) {
  const uint32_t h = static_cast<uint32_t>(image.height);
  return image.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - y : y;
}

// Writes every row, top first, through `layout` straight into the
// encoder's room for it; "" or why not.
std::string WriteRows(const std::string& path, PngFormat format, const PngOptions& options, BandRows& rows,
                      const RowLayout& layout) {
  const BitmapRecord& image = rows.Image();
  format.width = static_cast<uint32_t>(image.width);
  format.height = static_cast<uint32_t>(image.height);
  format.xDpi = image.xResolution;
  format.yDpi = image.yResolution;
  PngStream png;
  std::string error = png.Begin(path, format, options);
  for (uint32_t y = 0; error.empty() && y < format.height; ++y) {
    const uint8_t* in = rows.Row(StoredIndex(image, y));
    if (!in) return rows.Error();
    layout(in, png.NextRow());
    error = png.CommitRow();
  }
  return error.empty() ? png.Finish() : error;
}

// Entries the PNG palette needs: the bitmap's own, and when the pixels use
// indices past them, up to the highest one (black, as those pixels show).
// Only then are the rows read for it. 0 when a band cannot be read.
size_t PaletteEntriesNeeded(BandRows& rows, int32_t count) {
  const BitmapRecord& image = rows.Image();
  const size_t full = size_t{1} << image.bitsPerPixel;
  size_t n = count < 1 ? 1 : static_cast<size_t>(count);
  if (n >= full) return full;
  bool used[256] = {};
  for (uint32_t y = 0; y < static_cast<uint32_t>(image.height); ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) return 0;
    MarkUsedIndices(row, static_cast<uint32_t>(image.width), image.bitsPerPixel, used);
  }
  for (size_t i = n; i < full; ++i) {
    if (used[i]) n = i + 1;
  }
  return n;
}

// A palette image as stored: PNG packs indices as the bitmap does, first
// pixel in the high bits.
std::string StreamIndexed(const std::string& path, BandRows& rows, const PngOptions& options) {
  const BitmapRecord& image = rows.Image();
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(image.paletteHandle, &count);
  const size_t n = PaletteEntriesNeeded(rows, count);
  if (n == 0) return rows.Error();
  PngFormat format;
  format.colorType = 3;
  format.bitDepth = static_cast<uint8_t>(image.bitsPerPixel);
  format.palette.assign(3 * n, 0);
  for (size_t i = 0; i < n && i < static_cast<size_t>(count); ++i) {
    format.palette[3 * i] = entries[4 * i + 2];
    format.palette[3 * i + 1] = entries[4 * i + 1];
    format.palette[3 * i + 2] = entries[4 * i];
  }
  const size_t rowBytes = (size_t{static_cast<uint32_t>(image.width)} * static_cast<uint32_t>(image.bitsPerPixel) + 7) / 8;
  return WriteRows(path, format, options, rows, [rowBytes](const uint8_t* in, uint8_t* out) { memcpy(out, in, rowBytes); });
}

// A 24-bit image of at most 256 colours as an indexed PNG of those colours
// at the smallest depth that holds them, in the order the rows show them.
std::string StreamFewColours(const std::string& path, BandRows& rows, const ColourSet& set,
                             const PngOptions& options) {
  const uint32_t width = static_cast<uint32_t>(rows.Image().width);
  const size_t n = set.Size();
  const uint32_t depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8, perByte = 8 / depth;
  PngFormat format;
  format.colorType = 3;
  format.bitDepth = static_cast<uint8_t>(depth);
  for (uint32_t c : set.Colours()) {
    format.palette.insert(format.palette.end(),
                          {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  const size_t rowBytes = (size_t{width} * depth + 7) / 8;
  return WriteRows(path, format, options, rows, [&set, width, depth, perByte, rowBytes](const uint8_t* in, uint8_t* out) {
    memset(out, 0, rowBytes);
    uint32_t last = 0xFFFFFFFF, index = 0;
    for (uint32_t x = 0; x < width; ++x, in += 3) {
      const uint32_t c = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
      if (c != last) last = c, index = set.IndexOf(c);
      out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | index << (8 - depth * (x % perByte + 1)));
    }
  });
}

// 5 bits to 8, as the stand-in expands them.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>(v * 255 / 31); }

// A 16-bit (5-5-5) or 24-bit image as RGB.
std::string StreamTrueColour(const std::string& path, BandRows& rows, const PngOptions& options) {
  const uint32_t width = static_cast<uint32_t>(rows.Image().width);
  PngFormat format;
  if (rows.Image().bitsPerPixel == 16) {
    return WriteRows(path, format, options, rows, [width](const uint8_t* in, uint8_t* out) {
      for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const uint32_t v = in[0] | uint32_t{in[1]} << 8;
        out[0] = Expand5(v >> 10 & 31);
        out[1] = Expand5(v >> 5 & 31);
        out[2] = Expand5(v & 31);
      }
    });
  }
  return WriteRows(path, format, options, rows, [width](const uint8_t* in, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  });
}

}  // namespace

bool StreamsToPng(const BitmapRecord& image) {
  int32_t count = 0;
  return image.bitsPerPixel > 8 || HostPaletteEntries(image.paletteHandle, &count) != nullptr;
}

std::string StreamPng(const std::string& path, BandRows& rows, const PngOptions& options) {
  const BitmapRecord& image = rows.Image();
  if (image.bitsPerPixel <= 8) return StreamIndexed(path, rows, options);
  if (image.bitsPerPixel == 16) return StreamTrueColour(path, rows, options);
  // A first pass, in stored order as the held image counts them, finds
  // whether the colours fit a palette; a photograph passes 256 in its
  // first rows.
  RowColours colours(image, 256);
  for (uint32_t y = 0; y < static_cast<uint32_t>(image.height); ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) return rows.Error();
    if (!colours.Add(row)) break;
  }
  return colours.Count() <= 256 ? StreamFewColours(path, rows, colours.Set(), options)
                                 : StreamTrueColour(path, rows, options);
}

}  // namespace bmpf_tool
