// The stand-in's load side: the row callback that stores delivered rows in
// the load's bitmap, and the mask receiver that keeps an icon's AND mask.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "bitmap_storage.h"
#include "host_state.h"

using namespace imgk;

namespace {

// True for a load that delivers a band of stored rows (run-length loads
// ignore bands and deliver every row).
bool IsBandLoad(const HostLoadTarget* target, uint32_t flags) {
  return target && target->request && target->request->bandOnly && (flags & ROWF_UNCOMPRESSED);
}

// Stored row of the first row a load delivers: the band's first row for a
// band load, else 0.
int64_t FirstStoredRow(const HostLoadTarget* target, const BitmapRecord* b, uint32_t flags) {
  if (!IsBandLoad(target, flags)) return 0;
  const LoadRequest* r = target->request;
  if (b->rowOrder == BMPF_ROWS_BOTTOM_FIRST) {
    return static_cast<int64_t>(b->height) - r->bandRowCount - r->bandTopOffset;
  }
  return r->bandFirstRow;
}

// Storage for what the load keeps: the band's rows that lie in the image,
// or every row. 1, or 0 when it cannot be had.
int32_t AllocateForLoad(BitmapRecord* b, const HostLoadTarget* target, uint32_t flags) {
  if (!IsBandLoad(target, flags)) return KernelBitmapAllocate(b, 1);
  const int64_t first = FirstStoredRow(target, b, flags);
  const int64_t start = first < 0 ? 0 : first;
  const int64_t end = std::min<int64_t>(first + target->request->bandRowCount, b->height);
  return AllocateBandStorage(b, static_cast<int32_t>(start), static_cast<int32_t>(end - start));
}

}  // namespace

extern "C" {

IMGK_API int32_t BMPF_CALL HostRowCallback(FileInfoRecord* /*fileInfo*/, BitmapRecord* b, const uint8_t* row,
                                           uint32_t flags, int32_t rowIndex, int32_t /*rowCount*/, void* callbackData) {
  HostLoadTarget* target = static_cast<HostLoadTarget*>(callbackData);
  const int64_t y = FirstStoredRow(target, b, flags) + rowIndex;
  if (y < 0 || y >= b->height) return BMPF_OK;  // a band beyond the image: nothing to keep
  if (!LoadPrivate(b).pixels && AllocateForLoad(b, target, flags) != 1) return BMPF_ERR_NO_MEMORY;
  uint8_t* at = RowToWrite(b, static_cast<int32_t>(y));
  if (!at) return BMPF_OK;  // a row past the band the storage was made for
  uint32_t n = static_cast<uint32_t>(b->bytesPerRow);
  if (target && target->rowBytes != 0 && target->rowBytes < n) n = target->rowBytes;
  memcpy(at, row, n);
  if (target) ++target->rowsStored;
  return BMPF_OK;
}

IMGK_API int32_t BMPF_CALL HostMaskReceiver(BitmapRecord* image, int32_t /*zero*/, BitmapRecord* mask,
                                            int32_t /*six*/) {
  const uint8_t* bits = HostBitmapPixels(mask);
  if (!bits || mask->height < 0 || mask->bytesPerRow < 0) return 0;
  // Keep exactly the rows the image has, whatever the mask record holds.
  const uint32_t rowBytes = ((static_cast<uint32_t>(image->width) + 31) / 32) * 4;
  const uint32_t rows = image->height > 0 ? static_cast<uint32_t>(image->height) : 0;
  const uint64_t bytes = uint64_t{rowBytes} * rows + 1;
  if (bytes > SIZE_MAX) return 0;
  MallocBytes copy(static_cast<uint8_t*>(calloc(static_cast<size_t>(bytes), 1)));
  if (!copy) return 0;
  const uint32_t n =
      rowBytes < static_cast<uint32_t>(mask->bytesPerRow) ? rowBytes : static_cast<uint32_t>(mask->bytesPerRow);
  for (uint32_t y = 0; y < rows && y < static_cast<uint32_t>(mask->height); ++y) {
    memcpy(copy.get() + static_cast<size_t>(y) * rowBytes,
           bits + static_cast<size_t>(y) * static_cast<uint32_t>(mask->bytesPerRow), n);
  }
  BitmapPrivate p = LoadPrivate(image);
  MallocBytes old(p.mask);
  p.mask = copy.release();
  StorePrivate(image, p);
  return 1;
}

IMGK_API uint8_t* HostBitmapMask(const BitmapRecord* b) { return LoadPrivate(b).mask; }

}  // extern "C"
