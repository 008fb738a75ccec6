/*
 * Counts the pixel rows that a bitmap, or one page of an icon or cursor file, lacks because the
 * file ends too soon, and puts the count into words. MissingRows measures the file and sends it
 * down the bitmap path or the icon path, which both read the header with ReadLayout. Uncompressed
 * rows are counted by arithmetic on offsets, while run-length data has to be walked. A header that
 * cannot be read or a layout not handled here gives an empty string, the same answer as a complete
 * file.
 */
#include "missing_rows.h"

#include <stdio.h>

#include <vector>

#include "byte_order.h"
#include "icon_directory.h"

namespace bmpf_tool {
namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kNoCompression = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
// Run-length escapes: a zero count, then one of these (else an absolute run).
constexpr uint8_t kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2;


// The header fields that say where rows lie.
struct RowLayout {
  uint32_t infoSize = 0, width = 0, height = 0, bits = 0, compression = 0, colours = 0;
};

// Accepts a header cut short once 12 bytes are there; the rest of h stays zero, so fields past the
// end of the file read as 0.
bool ReadLayout(FILE* f, long at, RowLayout* out) {
  uint8_t h[40] = {};
  if (fseek(f, at, SEEK_SET) != 0 || fread(h, 1, sizeof h, f) < kCoreHeader) return false;
  out->infoSize = Le32(h);
  // The 12-byte header has 16-bit sizes and no compression or colour fields, so those two keep
  // their 0.
  if (out->infoSize == kCoreHeader) {
    out->width = Le16(h + 4);
    out->height = Le16(h + 6);
    out->bits = Le16(h + 10);
    return true;
  }
  if (out->infoSize < 40) return false;
  out->width = Le32(h + 4);
  const int32_t height = static_cast<int32_t>(Le32(h + 8));
  // A negative height marks rows stored top first and only its size matters here. It is widened
  // before negation because 2147483648 does not fit in an int32_t.
  out->height = static_cast<uint32_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  out->bits = Le16(h + 14);
  out->compression = Le32(h + 16);
  out->colours = Le32(h + 32);
  return true;
}

// Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes.
uint64_t Stride(uint32_t width, uint32_t bits) { return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4; }

// Rows of `stride` bytes from `start` that end past `size`.
uint64_t RowsPast(uint64_t start, uint64_t stride, uint64_t rows, uint64_t size) {
  if (stride == 0 || start + stride * rows <= size) return 0;
  // A row cut in the middle counts as missing: with start 54, stride 16, 10 rows and size 160, 106
  // / 16 leaves 6 whole rows and 4 missing. The test on start keeps the unsigned subtraction from
  // wrapping.
  const uint64_t whole = size > start ? (size - start) / stride : 0;
  return rows - (whole < rows ? whole : rows);
}

std::string Words(uint64_t missing, uint64_t rows, const char* what) {
  return std::string(what) + " ends early: " + std::to_string(missing) + " of " + std::to_string(rows) +
         " rows are missing (loaded blank)";
}

// Rows that run-length data starting at `at` does not reach before the file
// ends: its escapes are walked (runs are not expanded) up to the end of the
// bitmap; a row the data ends inside counts as missing.
uint64_t RunLengthRowsMissing(FILE* f, long at, uint32_t compression, uint32_t rows) {
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t got;
  if (fseek(f, at, SEEK_SET) != 0) return 0;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + got);
  uint64_t y = 0;
  size_t pos = 0;
  while (pos + 2 <= data.size() && y < rows) {
    const uint8_t count = data[pos], code = data[pos + 1];
    pos += 2;
    if (count != 0) continue;  // a run of one value
    // An explicit end of bitmap means the data is complete, even if rows above y were never
    // painted.
    if (code == kEndOfBitmap) return 0;
    if (code == kEndOfLine) {
      ++y;
    } else if (code == kDelta) {
      if (pos + 2 > data.size()) break;
      y += data[pos + 1];
      pos += 2;
    } else {
      // RLE8 stores one byte a pixel and RLE4 two pixels a byte, so a run of 5 pixels takes 5 or 3
      // bytes, padded to 6 or 4.
      const size_t bytes = compression == kRle8 ? code : (code + 1u) / 2;
      if (pos + bytes > data.size()) break;
      pos += (bytes + 1) & ~static_cast<size_t>(1);  // absolute runs keep 16-bit alignment
    }
  }
  // A delta can carry y past the last row, so the subtraction is guarded. Six line ends in a
  // 10-row image leave 4 missing, whether or not the seventh row was begun.
  return y < rows ? rows - y : 0;
}

std::string MissingBitmapRows(FILE* f, uint64_t size) {
  uint8_t head[kFileHeader];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(head, 1, sizeof head, f) != sizeof head || head[0] != 'B' || head[1] != 'M') {
    return "";
  }
  RowLayout l;
  if (!ReadLayout(f, kFileHeader, &l)) return "";
  if ((l.compression == kRle8 && l.bits == 8) || (l.compression == kRle4 && l.bits == 4)) {
    const uint64_t missing = RunLengthRowsMissing(f, static_cast<long>(Le32(head + 10)), l.compression, l.height);
    return missing ? Words(missing, l.height, "the run-length pixel data") : "";
  }
  // For other compressions, or a run-length code at the wrong depth, the row size does not follow
  // from the width, so nothing is reported.
  if (l.compression != kNoCompression && l.compression != kBitFields && l.compression != kAlphaBitFields) return "";
  const uint64_t missing = RowsPast(Le32(head + 10), Stride(l.width, l.bits), l.height, size);
  return missing ? Words(missing, l.height, "the pixel data") : "";
}

std::string MissingIconRows(FILE* f, uint64_t size, const IconEntry& entry) {
  RowLayout l;
  if (entry.png || !ReadLayout(f, entry.offset, &l) || l.infoSize == kCoreHeader || l.compression != kNoCompression) {
    return "";
  }
  const uint32_t rows = l.height / 2;  // colour rows, then as many mask rows
  // A colour count of 0 stands for the full palette: 16 entries, or 64 bytes, at 4 bits.
  const uint64_t paletteEntries = l.bits > 8 ? 0 : l.colours ? l.colours : 1u << l.bits;
  const uint64_t colourStart = static_cast<uint64_t>(entry.offset) + l.infoSize + 4 * paletteEntries;
  const uint64_t colourStride = Stride(l.width, l.bits);
  // The mask lies after the colour rows, so it is checked only when those are complete. A 32 x 32
  // page at 4 bits with offset 22 and a 40-byte header has colours from 126, the mask from 638 and
  // its end at 766.
  const uint64_t colourMissing = RowsPast(colourStart, colourStride, rows, size);
  if (colourMissing) return Words(colourMissing, rows, "the pixel data");
  const uint64_t maskMissing = RowsPast(colourStart + colourStride * rows, Stride(l.width, 1), rows, size);
  return maskMissing ? Words(maskMissing, rows, "the icon mask") : "";
}

}  // namespace

// Pages count from 1 and matter only when the icon directory has entries; without any, the file is
// tried as a bitmap and `page` is ignored. A page out of range gives an empty string.
std::string MissingRows(const std::string& path, int32_t page) {
  const IconDirectory dir = ReadIconDirectory(path);
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string words;
  if (fseek(f, 0, SEEK_END) == 0) {
    const uint64_t size = static_cast<uint64_t>(ftell(f));
    if (dir.entries.empty()) {
      words = MissingBitmapRows(f, size);
    } else if (page >= 1 && static_cast<size_t>(page) <= dir.entries.size()) {
      words = MissingIconRows(f, size, dir.entries[static_cast<size_t>(page - 1)]);
    }
  }
  fclose(f);
  return words;
}

}  // namespace bmpf_tool
