#include "read/blank_rows.h"

#include <string.h>

#include "read/info_header.h"

namespace bmpf_tool {
namespace {

// Sets the last `missing` of `rows` rows of `rowBytes` bytes at `storage` to 0.
void ZeroLastRows(uint8_t* storage, uint64_t rowBytes, uint64_t rows, uint64_t missing) {
  if (missing > rows) missing = rows;
  memset(storage + (rows - missing) * rowBytes, 0, static_cast<size_t>(missing * rowBytes));
}

}  // namespace

void BlankMissingRows(const RowCheck& check, BitmapRecord* bitmap) {
  if (check.missing == 0 || bitmap->height <= 0 || bitmap->bytesPerRow <= 0) return;
  const uint64_t rows = static_cast<uint64_t>(bitmap->height);
  // Storage row i is stored row i, whichever way up the bitmap is.
  uint8_t* const pixels = HostBitmapPixels(bitmap);
  if (pixels && !check.mask) ZeroLastRows(pixels, static_cast<uint64_t>(bitmap->bytesPerRow), rows, check.missing);
  // The mask lies after the colour rows: a colour row missing takes it all.
  uint8_t* const mask = HostBitmapMask(bitmap);
  const uint64_t maskBytes = PaddedRowBytes(static_cast<uint32_t>(bitmap->width), 1);
  if (mask) ZeroLastRows(mask, maskBytes, rows, check.mask ? check.missing : rows);
}

}  // namespace bmpf_tool
