// Counting an image's distinct colours to pick its default depth, in the
// image's own form, stopping as soon as the count passes the limit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "read/source_image.h"

namespace bmpf_tool {

// A set of 24-bit colours (red in the high byte) that holds at most `limit`
// + 1 of them, in the order added: open addressing in a table at least twice
// that size. A run of equal colours costs one compare a pixel.
class ColourSet {
 public:
  explicit ColourSet(size_t limit);

  // Adds a colour; false once the set holds more than the limit.
  bool Add(uint32_t colour);
  size_t Size() const { return colours_.size(); }
  const std::vector<uint32_t>& Colours() const { return colours_; }
  // Where a colour added before stands in Colours().
  uint32_t IndexOf(uint32_t colour) const;

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  size_t Slot(uint32_t colour) const;
  const size_t limit_;
  std::vector<uint32_t> table_, order_;
  std::vector<uint32_t> colours_;
  uint32_t last_ = kEmpty;
};

// Counts an image's colours a stored row at a time, as CountColours counts
// an image held whole, for images read by bands: a palette image by the
// entries its pixels use, 16 bits by 5-5-5 value, 24 and 32 bits by blue,
// green, red.
class RowColours {
 public:
  // `image` gives the width, depth and palette.
  RowColours(const BitmapRecord& image, size_t limit);
  // Adds one stored row; false once the count has passed the limit.
  bool Add(const uint8_t* row);
  size_t Count() const { return palette_ ? colours_ : set_.Size(); }
  // A deep image's colours, in the order met.
  const ColourSet& Set() const { return set_; }
  // A palette image's indices used so far.
  const std::array<bool, 256>& Used() const { return used_; }

 private:
  const uint32_t width_;
  const int32_t bits_;
  const bool palette_;
  const size_t limit_;
  const uint8_t* entries_ = nullptr;
  int32_t entryCount_ = 0;
  ColourSet set_;
  std::array<bool, 256> used_{};
  size_t marked_ = 0, colours_ = 0;
};

// Distinct colours (alpha left out) of top-row-first RGBA, counting no
// further than `limit` + 1.
size_t CountColours(const RgbaImage& image, size_t limit);

// The same for the image in its own form: a palette image by the palette
// entries its pixels use (reading rows only until the count passes the
// limit), 16 bits by 5-5-5 value, 24 and 32 bits by blue, green, red. The
// count is the one its RGBA copy would give.
size_t CountColours(const SourceImage& image, size_t limit);

}  // namespace bmpf_tool
