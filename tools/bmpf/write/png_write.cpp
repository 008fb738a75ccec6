#include "write/png_write.h"

#include <string.h>

#include <functional>
#include <vector>

#include "write/colour_count.h"
#include "write/png_stream.h"

namespace bmpf_tool {
namespace {

constexpr uint8_t kIndexed = 3, kRgba = 6;  // PNG colour types

// Writes a PNG of `format` whose row y (top first) `row` gives: a pointer to
// the row where it already is, or `room` (RowBytes() long) once it has
// written the row there.
std::string WriteRows(const std::string& path, const PngFormat& format, const PngOptions& options,
                      const std::function<const uint8_t*(uint32_t y, uint8_t* room)>& row) {
  PngStream png;
  std::string error = png.Begin(path, format, options);
  for (uint32_t y = 0; error.empty() && y < format.height; ++y) {
    uint8_t* room = png.NextRow();
    const uint8_t* r = row(y, room);
    error = r == room ? png.CommitRow() : png.AddRows(r, 1, png.RowBytes());
  }
  return error.empty() ? png.Finish() : error;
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

// The format common to both bitmap layouts.
PngFormat BitmapFormat(const BitmapRecord& b) {
  PngFormat format;
  format.width = static_cast<uint32_t>(b.width);
  format.height = static_cast<uint32_t>(b.height);
  format.xDpi = b.xResolution;
  format.yDpi = b.yResolution;
  return format;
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
std::string WriteIndexed(const std::string& path, SourceImage& image, const uint8_t* entries, int32_t count,
                         const PngOptions& options) {
  const BitmapRecord& b = image.Bitmap();
  const size_t n = PaletteEntriesNeeded(image, count);
  PngFormat format = BitmapFormat(b);
  format.colorType = kIndexed;
  format.bitDepth = static_cast<uint8_t>(b.bitsPerPixel);
  format.palette.assign(3 * n, 0);
  for (size_t i = 0; i < n && i < static_cast<size_t>(count); ++i) {
    format.palette[3 * i] = entries[4 * i + 2];
    format.palette[3 * i + 1] = entries[4 * i + 1];
    format.palette[3 * i + 2] = entries[4 * i];
  }
  return WriteRows(path, format, options, [&b](uint32_t y, uint8_t*) { return StoredRow(b, y); });
}

// A 24-bit bitmap of at most 256 colours as an indexed PNG of those colours
// at the smallest depth that holds them: the same pixels in far fewer bytes.
std::string WriteFewColours(const std::string& path, const BitmapRecord& b, const ColourSet& set,
                            const PngOptions& options) {
  PngFormat format = BitmapFormat(b);
  const size_t n = set.Size();
  const uint32_t depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8, perByte = 8 / depth;
  format.colorType = kIndexed;
  format.bitDepth = static_cast<uint8_t>(depth);
  for (uint32_t c : set.Colours()) {
    format.palette.insert(format.palette.end(),
                          {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  }
  const size_t rowBytes = (size_t{format.width} * depth + 7) / 8;
  const uint32_t width = format.width;
  return WriteRows(path, format, options, [&b, &set, rowBytes, width, depth, perByte](uint32_t y, uint8_t* out) {
    const uint8_t* in = StoredRow(b, y);
    memset(out, 0, rowBytes);
    uint32_t last = 0xFFFFFFFF, index = 0;
    for (uint32_t x = 0; x < width; ++x, in += 3) {
      const uint32_t c = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
      if (c != last) last = c, index = set.IndexOf(c);
      out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | index << (8 - depth * (x % perByte + 1)));
    }
    return static_cast<const uint8_t*>(out);
  });
}

// A 24-bit bitmap's rows as stored: the writer takes them blue first.
std::string WriteTrueColour(const std::string& path, const BitmapRecord& b, const PngOptions& options) {
  PngFormat format = BitmapFormat(b);
  format.blueFirst = true;
  return WriteRows(path, format, options, [&b](uint32_t y, uint8_t*) { return StoredRow(b, y); });
}

}  // namespace

std::string WritePngRgba(const std::string& path, const RgbaImage& image, const PngOptions& options) {
  PngFormat format;
  format.width = image.width;
  format.height = image.height;
  format.xDpi = image.xDpi;
  format.yDpi = image.yDpi;
  const uint8_t* pixels = image.pixels.data();
  const size_t rgbaRow = size_t{image.width} * 4;
  if (!Opaque(image)) {
    format.colorType = kRgba;
    return WriteRows(path, format, options, [pixels, rgbaRow](uint32_t y, uint8_t*) { return pixels + y * rgbaRow; });
  }
  const size_t rgbRow = size_t{image.width} * 3;
  return WriteRows(path, format, options, [pixels, rgbaRow, rgbRow](uint32_t y, uint8_t* out) {
    const uint8_t* in = pixels + y * rgbaRow;
    for (size_t i = 0, o = 0; o < rgbRow; i += 4, o += 3) memcpy(out + o, in + i, 3);
    return static_cast<const uint8_t*>(out);
  });
}

std::string WritePng(const std::string& path, SourceImage& image, const PngOptions& options) {
  if (image.HasBitmap() && !HostBitmapMask(&image.Bitmap())) {
    const BitmapRecord& b = image.Bitmap();
    int32_t count = 0;
    const bool indexed = b.bitsPerPixel == 1 || b.bitsPerPixel == 4 || b.bitsPerPixel == 8;
    const uint8_t* entries = indexed ? HostPaletteEntries(b.paletteHandle, &count) : nullptr;
    if (entries) return WriteIndexed(path, image, entries, count, options);
    if (b.bitsPerPixel == 24) {
      ColourSet colours(256);
      return AddBitmapColours(b, &colours) ? WriteFewColours(path, b, colours, options)
                                           : WriteTrueColour(path, b, options);
    }
  }
  const std::string error = image.ToRgba();
  if (!error.empty()) return error;
  return WritePngRgba(path, image.Rgba(), options);
}

}  // namespace bmpf_tool
