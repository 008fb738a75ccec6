// Where the stand-in keeps a bitmap's pixel storage: in the BitmapRecord's
// own kernel-private bytes, so any record the module allocates can carry it.
#pragma once

#include <string.h>

#include "bmpfilter.h"

namespace imgk {

struct BitmapPrivate {
  uint8_t* pixels;
  uint32_t storageBytes;
  int32_t accessDepth;
  uint8_t* mask;  // an icon's or cursor's AND mask, rows as the image's, or null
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

}  // namespace imgk
