// 32-bit bitmaps made from RGBA, for sources the tool and the tests hand to a
// save. A pixel that is not fully opaque is marked in the kept mask too, so
// that the bitmap's own alpha byte is what HostBitmapToRgba reports.
#include <stdlib.h>
#include <string.h>

#include "bitmap_storage.h"
#include "host_state.h"

using namespace imgk;

extern "C" {

IMGK_API int32_t HostBitmapFromRgba(BitmapRecord* b, const uint8_t* rgba, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return 0;
  memset(b, 0, sizeof *b);
  KernelBitmapInit(b, width, height, 32);
  if (KernelBitmapAllocate(b, 1) != 1) return 0;
  BitmapSetup setup(b);
  b->rowOrder = BMPF_ROWS_TOP_FIRST;
  b->colorOrder = 1;
  BitmapPrivate p = LoadPrivate(b);
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t maskRowBytes = ((w + 31) / 32) * 4;
  bool translucent = false;
  for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y) {
    const uint8_t* in = rgba + size_t{y} * w * 4;
    uint8_t* out = p.pixels + size_t{y} * static_cast<uint32_t>(b->bytesPerRow);
    for (uint32_t x = 0; x < w; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
      translucent = translucent || in[3] != 255;
    }
  }
  if (translucent) {
    p.mask = static_cast<uint8_t*>(calloc(size_t{maskRowBytes} * static_cast<uint32_t>(height) + 1, 1));
    if (!p.mask) return 0;
    for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y) {
      const uint8_t* in = rgba + size_t{y} * w * 4;
      uint8_t* row = p.mask + size_t{y} * maskRowBytes;
      for (uint32_t x = 0; x < w; ++x) {
        if (in[4 * x + 3] == 0) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    StorePrivate(b, p);  // the bitmap's now, given back with it
  }
  setup.Keep();
  return 1;
}

}  // extern "C"
