// One stored row of any depth the stand-in holds as RGBA: the one place that
// says what a pixel of each depth looks like.
#pragma once

#include <stdint.h>

#include "bmpfilter.h"

namespace imgk {

// Converts one stored row of `width` pixels at `depth` bits to RGBA: palette
// depths through `palette` (`entries` entries of blue, green, red, reserved;
// indices past them are black), 16 bits as 5-5-5, 24 and 32 bits as blue,
// green, red. Alpha is opaque, except that a mask row (an icon's or
// cursor's, or null) makes its set bits transparent; at 32 bits with a mask
// the fourth byte is the alpha and wins. False for a depth it does not know.
bool StoredRowToRgba(const uint8_t* src, uint32_t width, int32_t depth, const uint8_t* palette, int32_t entries,
                     const uint8_t* maskRow, uint8_t* rgba);

// An image handed out one top-row-first RGBA row at a time, so that whoever
// reads it needs no RGBA copy of the whole. Row may be called from several
// threads at once (libimagequant's), so it writes only to `out` (width * 4
// bytes).
class RgbaRows {
 public:
  RgbaRows(uint32_t w, uint32_t h) : width(w), height(h) {}
  RgbaRows(const RgbaRows&) = delete;
  RgbaRows& operator=(const RgbaRows&) = delete;
  virtual ~RgbaRows() = default;
  virtual void Row(uint32_t y, uint8_t* out) const = 0;

  const uint32_t width, height;
};

// The rows of a bitmap whose storage holds all of them, at its own depth,
// each converted by StoredRowToRgba as it is asked for.
class BitmapRgbaRows : public RgbaRows {
 public:
  explicit BitmapRgbaRows(const BitmapRecord* b);
  // False when the bitmap has no whole storage or a depth rows cannot be
  // converted from (then Row must not be called).
  bool ok() const { return ok_; }
  void Row(uint32_t y, uint8_t* out) const override;

 private:
  const BitmapRecord* b_;
  const uint8_t* pixels_ = nullptr;
  const uint8_t* mask_ = nullptr;
  const uint8_t* palette_ = nullptr;
  int32_t entries_ = 0;
  bool ok_ = false;
};

}  // namespace imgk
