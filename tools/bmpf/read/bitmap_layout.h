// Where the bytes of one bitmap page lie, as its headers give them: a
// bitmap file's page or an icon or cursor page stored as a bitmap. The row
// positions are those the module reads from.
#pragma once

#include <stdint.h>

#include "read/byte_source.h"
#include "read/info_header.h"

namespace bmpf_tool {

struct BitmapLayout {
  bool present = false;  // the headers were read
  InfoHeader header;
  uint64_t start = 0;     // the information header
  uint64_t rowsAt = 0;    // the first stored row
  uint64_t rowBytes = 0;  // of one stored row (uncompressed data)
  uint32_t rows = 0;      // colour rows the header promises
  // An icon page's mask: as many rows as its colour rows, 1 bit a pixel.
  uint64_t maskAt = 0, maskRowBytes = 0;
  // Where the page's rows (and mask) end as the header gives them; for
  // compressed data, the image size it states, else the end of the file.
  uint64_t end = 0;
  // Whole rows of uncompressed data the file holds (a row it holds only part
  // of is missing); run-length data is walked by read/missing_rows. A bitmap
  // file's are counted from its pixel offset as stored, as the warnings
  // about missing rows always have: a palette that overlaps the rows moves
  // them later, which the band reader checks for itself (RowsEnd()).
  uint32_t rowsHeld = 0, maskRowsHeld = 0;
  // Where the rows end when read from rowsAt.
  uint64_t RowsEnd() const { return rowsAt + rowBytes * rows; }
};

// The page of a bitmap file whose information header is at `infoAt`: rows
// start at the pixel offset, unless the header, masks and palette the
// module reads first reach past it.
BitmapLayout LayOutBitmapFile(const ByteSource& file, uint64_t infoAt, uint64_t pixelOffset);

// An icon or cursor page at `offset` of a file of `fileSize` bytes, its
// information header read: a 40-byte header whose height counts the colour
// and the mask rows, its palette, the colour rows, the mask. present is
// false when the header is not a 40-byte one.
BitmapLayout LayOutIconPage(uint64_t fileSize, uint64_t offset, const InfoHeader& header);

}  // namespace bmpf_tool
