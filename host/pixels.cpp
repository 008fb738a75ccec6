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
  // The depth is tested inside the loop, so a row of no pixels returns true at any depth.
  for (uint32_t x = 0; x < w; ++x, out += 4) {
    uint8_t r = 0, g = 0, bl = 0, a = 255;
    if (depth <= 8) {
      uint32_t index;
      // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads byte 1 shifted right
      // by 5; at 4 bits, even x takes the high half.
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
      // Low byte first, top bit ignored: 0x4210 holds 16 in each channel, which becomes 131.
      const uint32_t v = static_cast<uint32_t>(src[2 * x]) | (static_cast<uint32_t>(src[2 * x + 1]) << 8);
      r = Expand5((v >> 10) & 31);
      g = Expand5((v >> 5) & 31);
      bl = Expand5(v & 31);
    } else if (depth == 24 || depth == 32) {
      const uint8_t* px = src + x * static_cast<uint32_t>(depth / 8);
      bl = px[0];
      g = px[1];
      r = px[2];
      // Without a mask the fourth byte is ignored and the pixel stays opaque.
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

namespace {

// Keeps a negative size from becoming a huge unsigned one; the constructor still tests the
// record's own sign and leaves ok_ false.
uint32_t Dimension(int32_t v) { return v < 0 ? 0 : static_cast<uint32_t>(v); }

bool KnownDepth(int32_t depth) {
  return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

}  // namespace

// Keeps pointers to the record and its storage without copying, so both must outlive this object.
BitmapRgbaRows::BitmapRgbaRows(const BitmapRecord* b)
    : RgbaRows(Dimension(b->width), Dimension(b->height)), b_(b) {
  const BitmapPrivate p = LoadPrivate(b);
  if (!p.pixels || p.bandRows != 0 || b->width < 0 || b->height < 0) return;
  // A row of no pixels converts at any depth.
  if (width != 0 && height != 0 && !KnownDepth(b->bitsPerPixel)) return;
  pixels_ = p.pixels;
  mask_ = p.mask;
  if (b->bitsPerPixel <= 8) palette_ = HostPaletteEntries(b->paletteHandle, &entries_);
  ok_ = true;
}

void BitmapRgbaRows::Row(uint32_t y, uint8_t* out) const {
  // Bottom-first storage is flipped: with height 3, y = 0 reads stored row 2.
  const uint32_t stored = b_->rowOrder == BMPF_ROWS_BOTTOM_FIRST ? height - 1 - y : y;
  const uint8_t* src = pixels_ + static_cast<size_t>(stored) * static_cast<uint32_t>(b_->bytesPerRow);
  // Mask rows follow the pixels' row order and are padded to 4 bytes: width 33 takes 8 bytes.
  const uint8_t* maskRow = mask_ ? mask_ + static_cast<size_t>(stored) * (((width + 31) / 32) * 4) : nullptr;
  // The result can be dropped, since ok_ already implies a known depth or an empty image.
  StoredRowToRgba(src, width, b_->bitsPerPixel, palette_, entries_, maskRow, out);
}

}  // namespace imgk

extern "C" {

// Every row, through the row conversion above; a bitmap whose storage holds
// a band only has no whole picture to give.
IMGK_API int32_t HostBitmapToRgba(const BitmapRecord* b, uint8_t* rgba) {
  const BitmapRgbaRows rows(b);
  if (!rows.ok()) return 0;
  // Widening y first keeps the offset from wrapping at 32 bits where size_t is wider.
  for (uint32_t y = 0; y < rows.height; ++y) rows.Row(y, rgba + static_cast<size_t>(y) * rows.width * 4);
  return 1;
}

}  // extern "C"
