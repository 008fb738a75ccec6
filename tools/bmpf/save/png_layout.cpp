#include "save/png_layout.h"

#include <string.h>

#include <functional>

#include "save/colour_count.h"

namespace bmpf_tool {

using png_codec::PngFormat;
using png_codec::PngOptions;
namespace {

constexpr uint8_t kIndexed = 3;  // PNG colour type

// Turns one stored row into a row of the PNG's layout: returns the stored
// row itself when it is one already, else `room` (RowBytes() long) once it
// has written the row there.
using RowLayout = std::function<const uint8_t*(const uint8_t* stored, uint8_t* room)>;

// The stored row that is row y of the picture, counted from the top.
uint32_t StoredIndex(const BitmapRecord& image, uint32_t y) {
  const uint32_t h = static_cast<uint32_t>(image.height);
  return image.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - y : y;
}

// Writes every row, top first, through `layout`: in place in the encoder's
// room for it, or copied from the stored row; "" or why not.
std::string WriteRows(const std::string& path, PngFormat format, const PngOptions& options, StoredRows& rows,
                      const RowLayout& layout) {
  const BitmapRecord& image = rows.Image();
  format.width = static_cast<uint32_t>(image.width);
  format.height = static_cast<uint32_t>(image.height);
  format.xDpi = image.xResolution;
  format.yDpi = image.yResolution;
  png_codec::FileSink file(path);
  const std::string error = file.Open();
  if (!error.empty()) return error;
  return png_codec::WriteRows(&file, format, options, [&](uint32_t y, uint8_t* room, const uint8_t** row) {
    const uint8_t* in = rows.Row(StoredIndex(image, y));
    if (!in) return rows.Error();
    *row = layout(in, room);
    return std::string();
  });
}

// The stored row as it is.
const uint8_t* AsStored(const uint8_t* stored, uint8_t*) { return stored; }

// Entries the PNG palette needs: the bitmap's own, and when the pixels use
// indices past them, up to the highest one (black, as those pixels show).
// Only then are the used indices asked for. 0 when a row cannot be read.
size_t PaletteEntriesNeeded(StoredRows& rows, int32_t count) {
  const size_t full = size_t{1} << rows.Image().bitsPerPixel;
  size_t n = count < 1 ? 1 : static_cast<size_t>(count);
  if (n >= full) return full;
  const std::array<bool, 256>* used = rows.UsedIndices();
  if (!used) return 0;
  for (size_t i = n; i < full; ++i) {
    if ((*used)[i]) n = i + 1;
  }
  return n;
}

// A palette bitmap as stored: PNG packs indices as the bitmap does, first
// pixel in the high bits.
std::string WriteIndexed(const std::string& path, StoredRows& rows, const PngOptions& options) {
  const BitmapRecord& image = rows.Image();
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(image.paletteHandle, &count);
  const size_t n = PaletteEntriesNeeded(rows, count);
  if (n == 0) return rows.Error();
  PngFormat format;
  format.colorType = kIndexed;
  format.bitDepth = static_cast<uint8_t>(image.bitsPerPixel);
  format.palette.assign(3 * n, 0);
  for (size_t i = 0; i < n && i < static_cast<size_t>(count); ++i) {
    format.palette[3 * i] = entries[4 * i + 2];
    format.palette[3 * i + 1] = entries[4 * i + 1];
    format.palette[3 * i + 2] = entries[4 * i];
  }
  return WriteRows(path, format, options, rows, AsStored);
}

// A 24-bit bitmap of at most 256 colours as an indexed PNG of those colours
// (in the order the stored rows show them) at the smallest depth that holds
// them: the same pixels in far fewer bytes.
std::string WriteFewColours(const std::string& path, StoredRows& rows, const ColourSet& set,
                            const PngOptions& options) {
  const uint32_t width = static_cast<uint32_t>(rows.Image().width);
  const size_t n = set.Size();
  const uint32_t depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8, perByte = 8 / depth;
  PngFormat format;
  format.colorType = kIndexed;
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
    return static_cast<const uint8_t*>(out);
  });
}

// 5 bits to 8, as the stand-in expands them.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>(v * 255 / 31); }

// A 16-bit (5-5-5) bitmap as RGB.
std::string Write555(const std::string& path, StoredRows& rows, const PngOptions& options) {
  const uint32_t width = static_cast<uint32_t>(rows.Image().width);
  return WriteRows(path, PngFormat(), options, rows, [width](const uint8_t* in, uint8_t* room) {
    uint8_t* out = room;
    for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
      const uint32_t v = in[0] | uint32_t{in[1]} << 8;
      out[0] = Expand5(v >> 10 & 31);
      out[1] = Expand5(v >> 5 & 31);
      out[2] = Expand5(v & 31);
    }
    return static_cast<const uint8_t*>(room);
  });
}

// A 24-bit bitmap's rows as stored: the encoder takes them blue first.
std::string WriteTrueColour(const std::string& path, StoredRows& rows, const PngOptions& options) {
  PngFormat format;
  format.blueFirst = true;
  return WriteRows(path, format, options, rows, AsStored);
}

}  // namespace

bool WritesBitmapPng(const BitmapRecord& image) {
  const int32_t bits = image.bitsPerPixel;
  int32_t count = 0;
  if (bits == 1 || bits == 4 || bits == 8) return HostPaletteEntries(image.paletteHandle, &count) != nullptr;
  return bits == 16 || bits == 24;
}

std::string WriteBitmapPng(const std::string& path, StoredRows& rows, const PngOptions& options) {
  const BitmapRecord& image = rows.Image();
  if (image.bitsPerPixel <= 8) return WriteIndexed(path, rows, options);
  if (image.bitsPerPixel == 16) return Write555(path, rows, options);
  // A first pass, in stored order as CountColours counts them, finds
  // whether the colours fit a palette; a photograph passes 256 in its
  // first rows.
  RowColours colours(image, 256);
  for (uint32_t y = 0; y < static_cast<uint32_t>(image.height); ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) return rows.Error();
    if (!colours.Add(row)) break;
  }
  return colours.Count() <= 256 ? WriteFewColours(path, rows, colours.Set(), options)
                                 : WriteTrueColour(path, rows, options);
}

}  // namespace bmpf_tool
