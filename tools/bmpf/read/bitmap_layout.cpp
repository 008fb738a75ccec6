#include "read/bitmap_layout.h"

#include <algorithm>

#include "filter/file_layout.h"

namespace bmpf_tool {
namespace {

// Whole rows of `rowBytes` from `at` inside a file of `size` bytes, at most `rows`.
uint32_t RowsHeld(uint64_t at, uint64_t rowBytes, uint32_t rows, uint64_t size) {
  if (rowBytes == 0) return 0;
  const uint64_t whole = size > at ? (size - at) / rowBytes : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(whole, rows));
}

bool Uncompressed(const InfoHeader& h) {
  return h.compression == bmpf::kCompressionNone || h.BitFields() || h.variant == HeaderVariant::kCore;
}

// The end of the rows from rowsAt; compressed data ends where its stated
// size says, or, stating none, with the file.
uint64_t RowsEnd(const BitmapLayout& l, uint64_t fileSize) {
  if (Uncompressed(l.header)) return l.RowsEnd();
  return l.header.imageSize ? l.rowsAt + l.header.imageSize : std::max(fileSize, l.rowsAt);
}

}  // namespace

BitmapLayout LayOutBitmapFile(const ByteSource& file, uint64_t infoAt, uint64_t pixelOffset) {
  BitmapLayout l;
  if (!ReadInfoHeader(file, infoAt, pixelOffset, &l.header)) return l;
  l.present = true;
  l.start = infoAt;
  l.rowsAt = std::max(pixelOffset, infoAt + l.header.HeadersBytes());
  l.rows = l.header.Height();
  if (Uncompressed(l.header)) l.rowBytes = PaddedRowBytes(l.header.Width(), l.header.bits);
  l.end = RowsEnd(l, file.Size());
  l.rowsHeld = RowsHeld(pixelOffset, l.rowBytes, l.rows, file.Size());
  return l;
}

BitmapLayout LayOutIconPage(uint64_t fileSize, uint64_t offset, const InfoHeader& header) {
  BitmapLayout l;
  if (header.size != bmpf::kInfoHeaderSize) return l;
  l.header = header;
  l.present = true;
  l.start = offset;
  // Masks are not read for icon pages: the palette follows the header.
  l.rowsAt = offset + l.header.size + uint64_t{l.header.paletteEntries} * l.header.paletteEntryBytes;
  l.rows = l.header.Height() / 2;
  if (Uncompressed(l.header)) {
    l.rowBytes = PaddedRowBytes(l.header.Width(), l.header.bits);
    l.maskAt = l.rowsAt + l.rowBytes * l.rows;
    l.maskRowBytes = PaddedRowBytes(l.header.Width(), 1);
    l.end = l.maskAt + l.maskRowBytes * l.rows;
    l.maskRowsHeld = RowsHeld(l.maskAt, l.maskRowBytes, l.rows, fileSize);
  } else {
    l.end = RowsEnd(l, fileSize);
  }
  l.rowsHeld = RowsHeld(l.rowsAt, l.rowBytes, l.rows, fileSize);
  return l;
}

}  // namespace bmpf_tool
