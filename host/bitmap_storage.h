// Where the stand-in keeps a bitmap's pixel storage: in the BitmapRecord's
// own kernel-private bytes, so any record the module allocates can carry it.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "bmpfilter.h"
#include "bmpfilter_kernel.h"
#include "fresh_storage.h"
#include "imgkernel_host.h"

namespace imgk {

struct BitmapPrivate {
  uint8_t* pixels;
  uint32_t storageBytes;
  int32_t accessDepth;
  uint8_t* mask;             // an icon's or cursor's AND mask, rows as the image's, or null
  int32_t bandFirst;         // the stored row that storage row 0 holds
  int32_t bandRows;          // rows the storage holds; 0: every row of the bitmap
  HostRowSource rowSource;   // a record without storage: where its rows come from
  void* rowSourceData;
  StorageFill* fill;         // the mapping-in of large storage, or null
};

constexpr size_t kPrivateOffset = offsetof(BitmapRecord, kernelPrivate76);
static_assert(sizeof(BitmapPrivate) <= sizeof(BitmapRecord::kernelPrivate76), "fits the private bytes");

inline BitmapPrivate LoadPrivate(const BitmapRecord* b) {
  BitmapPrivate p;
  memcpy(&p, reinterpret_cast<const uint8_t*>(b) + kPrivateOffset, sizeof p);
  return p;
}

inline void StorePrivate(BitmapRecord* b, const BitmapPrivate& p) {
  memcpy(reinterpret_cast<uint8_t*>(b) + kPrivateOffset, &p, sizeof p);
}

// Gives a bitmap storage for stored rows [first, first + rows) only, the
// band of a band load: 1, or 0 when it cannot be had.
int32_t AllocateBandStorage(BitmapRecord* b, int32_t first, int32_t rows);

// Stored row `row` of a bitmap in its storage (the whole bitmap or its
// band), or null when the storage does not hold it.
uint8_t* HeldRow(const BitmapRecord* b, int32_t row);

// As HeldRow, for a caller about to write the row: the storage's pages up
// to a little past it are mapped in first. Rows written first to last
// thereby find their pages ready.
uint8_t* RowToWrite(const BitmapRecord* b, int32_t row);

// Stored row `row` of a bitmap: from its storage (the whole bitmap or its
// band), else from its row source; null when it holds no such row.
const uint8_t* StoredRow(const BitmapRecord* b, int32_t row);

// Gives a bitmap being set up back with KernelBitmapFree, unless Keep says
// it is ready.
class BitmapSetup {
 public:
  explicit BitmapSetup(BitmapRecord* b) : b_(b) {}
  BitmapSetup(const BitmapSetup&) = delete;
  BitmapSetup& operator=(const BitmapSetup&) = delete;
  ~BitmapSetup() {
    if (b_) KernelBitmapFree(b_);
  }
  void Keep() { b_ = nullptr; }

 private:
  BitmapRecord* b_;
};

// Memory from malloc or calloc, given back with free.
struct FreeMemory {
  void operator()(void* p) const { free(p); }
};
using MallocBytes = std::unique_ptr<uint8_t, FreeMemory>;

}  // namespace imgk
