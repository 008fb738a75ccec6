// Any bitmap the stand-in holds as top-row-first RGBA, for the tool.
#include <string.h>

#include "bitmap_storage.h"
#include "host_state.h"
#include "pixel_rows.h"

using namespace imgk;

namespace {

// 5 bits to 8, as v * 255 / 31 truncated.
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>(v * 255 / 31); }

}  // namespace

namespace imgk {

bool StoredRowToRgba(const uint8_t* src, uint32_t w, int32_t depth, const uint8_t* palette, int32_t entries,
                     const uint8_t* maskRow, uint8_t* out) {
  for (uint32_t x = 0; x < w; ++x, out += 4) {
    uint8_t r = 0, g = 0, bl = 0, a = 255;
    if (depth <= 8) {
      uint32_t index;
      switch (depth) {
        case 1: index = (src[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
        case 8: index = src[x]; break;
        default: return false;
      }
      if (palette && index < static_cast<uint32_t>(entries)) {
        bl = palette[4 * index];
        g = palette[4 * index + 1];
        r = palette[4 * index + 2];
      }
    } else if (depth == 16) {
      const uint32_t v = static_cast<uint32_t>(src[2 * x]) | (static_cast<uint32_t>(src[2 * x + 1]) << 8);
      r = Expand5((v >> 10) & 31);
      g = Expand5((v >> 5) & 31);
      bl = Expand5(v & 31);
    } else if (depth == 24 || depth == 32) {
      const uint8_t* px = src + x * static_cast<uint32_t>(depth / 8);
      bl = px[0];
      g = px[1];
      r = px[2];
      if (depth == 32 && maskRow) a = px[3];
    } else {
      return false;
    }
    if (maskRow && depth != 32 && ((maskRow[x / 8] >> (7 - x % 8)) & 1)) a = 0;
    out[0] = r;
    out[1] = g;
    out[2] = bl;
    out[3] = a;
  }
  return true;
}

}  // namespace imgk

extern "C" {

// Every row, through the row conversion above; a bitmap whose storage holds
// a band only has no whole picture to give.
IMGK_API int32_t HostBitmapToRgba(const BitmapRecord* b, uint8_t* rgba) {
  const BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels || p.bandRows != 0 || b->width < 0 || b->height < 0) return 0;
  const uint32_t w = static_cast<uint32_t>(b->width);
  const uint32_t h = static_cast<uint32_t>(b->height);
  const int32_t depth = b->bitsPerPixel;
  int32_t entries = 0;
  const uint8_t* palette = depth <= 8 ? HostPaletteEntries(b->paletteHandle, &entries) : nullptr;
  const uint32_t maskRowBytes = ((w + 31) / 32) * 4;
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t stored = b->rowOrder == BMPF_ROWS_BOTTOM_FIRST ? h - 1 - y : y;
    const uint8_t* src = p.pixels + static_cast<size_t>(stored) * static_cast<uint32_t>(b->bytesPerRow);
    const uint8_t* maskRow = p.mask ? p.mask + static_cast<size_t>(stored) * maskRowBytes : nullptr;
    if (!StoredRowToRgba(src, w, depth, palette, entries, maskRow, rgba + static_cast<size_t>(y) * w * 4)) return 0;
  }
  return 1;
}

}  // extern "C"
