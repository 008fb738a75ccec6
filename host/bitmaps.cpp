// Bitmaps: rows of bytesPerRow bytes, padded to 4 bytes like the file formats.
#include <stdlib.h>
#include <string.h>

#include "bitmap_storage.h"
#include "fresh_storage.h"
#include "host_state.h"

using namespace imgk;

namespace {

// Largest pixel storage the stand-in hands out.
constexpr uint64_t kMaxStorageBytes = 1u << 30;

uint32_t RowBytes(int32_t width, int32_t bitsPerPixel) {
  return static_cast<uint32_t>(((static_cast<uint64_t>(width) * static_cast<uint32_t>(bitsPerPixel) + 31) / 32) * 4);
}

// Fills one row with a pixel value at the bitmap's depth.
void FillRow(uint8_t* row, const BitmapRecord* b, uint32_t value) {
  const uint32_t w = static_cast<uint32_t>(b->width);
  switch (b->bitsPerPixel) {
    case 1: memset(row, (value & 1) ? 0xFF : 0x00, b->bytesPerRow); break;
    case 4: memset(row, static_cast<int>((value & 0xF) * 0x11), b->bytesPerRow); break;
    case 8: memset(row, static_cast<int>(value & 0xFF), b->bytesPerRow); break;
    case 16:
      for (uint32_t x = 0; x < w; ++x) memcpy(row + 2 * x, &value, 2);
      break;
    case 24:
      for (uint32_t x = 0; x < w; ++x) memcpy(row + 3 * x, &value, 3);
      break;
    case 32:
      for (uint32_t x = 0; x < w; ++x) memcpy(row + 4 * x, &value, 4);
      break;
    default: break;
  }
}

// Rows the storage holds: a band's, or the bitmap's height.
int32_t HeldRows(const BitmapRecord* b, const BitmapPrivate& p) { return p.bandRows ? p.bandRows : b->height; }

// Storage of `rows` rows, keeping a mask received before it: 1 or 0.
int32_t AllocateRows(BitmapRecord* b, int32_t first, int32_t rows) {
  if (rows < 0 || b->bytesPerRow < 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(rows) * static_cast<uint32_t>(b->bytesPerRow);
  if (bytes > kMaxStorageBytes) return 0;
  StorageFill* fill = nullptr;
  uint8_t* pixels = AllocateStorage(bytes, &fill);
  if (!pixels) return 0;
  const bool band = first != 0 || rows != b->height;
  StorePrivate(b, BitmapPrivate{pixels, static_cast<uint32_t>(bytes), 0, LoadPrivate(b).mask, band ? first : 0,
                                band ? rows : 0, nullptr, nullptr, fill});
  ++GlobalCounters().liveBitmaps;
  return 1;
}

}  // namespace

namespace imgk {

uint8_t* HeldRow(const BitmapRecord* b, int32_t row) {
  const BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels || row < p.bandFirst || row - p.bandFirst >= HeldRows(b, p) || row >= b->height) return nullptr;
  return p.pixels + static_cast<size_t>(row - p.bandFirst) * static_cast<uint32_t>(b->bytesPerRow);
}

uint8_t* RowToWrite(const BitmapRecord* b, int32_t row) {
  uint8_t* const at = HeldRow(b, row);
  if (at) {
    const BitmapPrivate p = LoadPrivate(b);
    ReadyStorageUpTo(p.fill, static_cast<uint64_t>(at - p.pixels) + static_cast<uint32_t>(b->bytesPerRow));
  }
  return at;
}

int32_t AllocateBandStorage(BitmapRecord* b, int32_t first, int32_t rows) {
  if (first < 0 || rows < 1 || rows > b->height - first) return 0;
  return AllocateRows(b, first, rows);
}

const uint8_t* StoredRow(const BitmapRecord* b, int32_t row) {
  const BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels && p.rowSource) return row >= 0 && row < b->height ? p.rowSource(p.rowSourceData, row) : nullptr;
  return HeldRow(b, row);
}

}  // namespace imgk

extern "C" {

// Describes the record for its size and depth; any storage it had is forgotten.
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapInit(BitmapRecord* b, int32_t width, int32_t height,
                                                   int32_t bitsPerPixel) {
  b->width = width;
  b->height = height;
  b->bitsPerPixel = bitsPerPixel;
  b->bytesPerRow = width > 0 && bitsPerPixel > 0 ? static_cast<int32_t>(RowBytes(width, bitsPerPixel)) : 0;
  b->colorCount = bitsPerPixel > 0 && bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
  b->paletteHandle = 0;
  b->rowOrder = BMPF_ROWS_BOTTOM_FIRST;
  StorePrivate(b, BitmapPrivate{});
  return 1;
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapAllocate(BitmapRecord* b, int32_t /*one*/) {
  return AllocateRows(b, 0, b->height);
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapCreate(BitmapRecord* b, int32_t one, int32_t width, int32_t height,
                                                     int32_t bitsPerPixel, int32_t /*zero*/, const void* palette,
                                                     int32_t rowOrder, int32_t /*zero2*/, int32_t /*zero3*/) {
  KernelBitmapInit(b, width, height, bitsPerPixel);
  if (KernelBitmapAllocate(b, one) != 1) return 0;
  BitmapSetup setup(b);
  b->rowOrder = rowOrder;
  if (palette && bitsPerPixel <= 8) {
    b->paletteHandle = KernelPaletteCreate(palette, 1 << bitsPerPixel);
    if (!b->paletteHandle) return 0;
  }
  setup.Keep();
  return 1;
}

// Fills the rows the storage holds.
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapFill(BitmapRecord* b, uint32_t colorValue) {
  const BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels) return 0;
  for (int32_t y = p.bandFirst; y - p.bandFirst < HeldRows(b, p); ++y) {
    uint8_t* row = RowToWrite(b, y);
    if (!row) return 0;
    FillRow(row, b, colorValue);
  }
  return 1;
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapAccess(BitmapRecord* b) {
  BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels) return 0;
  ++p.accessDepth;
  StorePrivate(b, p);
  return 1;
}

BMPF_KERNEL_API void BMPF_CALL KernelBitmapEndAccess(BitmapRecord* b) {
  BitmapPrivate p = LoadPrivate(b);
  if (p.accessDepth > 0) --p.accessDepth;
  StorePrivate(b, p);
}

// Gives back all a record holds: storage, a kept mask and its palette. The
// mask and the palette may come before the first row has storage made, so
// they go also from a record without storage (the answer is then 0).
BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapFree(BitmapRecord* b) {
  const BitmapPrivate p = LoadPrivate(b);
  free(p.mask);
  if (b->paletteHandle) HostPaletteRelease(b->paletteHandle);
  b->paletteHandle = 0;
  StorePrivate(b, BitmapPrivate{});
  if (!p.pixels) return 0;
  FreeStorage(p.pixels, p.storageBytes, p.fill);
  --GlobalCounters().liveBitmaps;
  return 1;
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapPutRow(BitmapRecord* b, const void* buffer, int32_t row, uint32_t count) {
  uint8_t* dst = RowToWrite(b, row);
  if (!dst) return 0;
  memcpy(dst, buffer, count < static_cast<uint32_t>(b->bytesPerRow) ? count : static_cast<uint32_t>(b->bytesPerRow));
  return 1;
}

BMPF_KERNEL_API int32_t BMPF_CALL KernelBitmapGetRow(BitmapRecord* b, void* buffer, int32_t row, uint32_t count) {
  const uint8_t* src = HeldRow(b, row);
  if (!src) return 0;
  memcpy(buffer, src, count < static_cast<uint32_t>(b->bytesPerRow) ? count : static_cast<uint32_t>(b->bytesPerRow));
  return 1;
}

// Whoever takes the whole storage may write any of it: all its pages are
// mapped in first (at once, where the rows have not been written).
IMGK_API uint8_t* HostBitmapPixels(const BitmapRecord* b) {
  const BitmapPrivate p = LoadPrivate(b);
  if (p.pixels) ReadyStorageUpTo(p.fill, p.storageBytes);
  return p.pixels;
}

IMGK_API int32_t HostBitmapBand(const BitmapRecord* b, int32_t* firstRow, int32_t* rowCount) {
  const BitmapPrivate p = LoadPrivate(b);
  *firstRow = p.pixels ? p.bandFirst : 0;
  *rowCount = p.pixels ? HeldRows(b, p) : 0;
  return p.pixels ? 1 : 0;
}

IMGK_API int32_t HostSetRowSource(BitmapRecord* b, HostRowSource source, void* data) {
  BitmapPrivate p = LoadPrivate(b);
  if (p.pixels) return 0;
  p.rowSource = source;
  p.rowSourceData = data;
  StorePrivate(b, p);
  return 1;
}

}  // extern "C"
