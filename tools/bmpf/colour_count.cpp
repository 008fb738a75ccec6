#include "colour_count.h"

#include <string.h>

#include <vector>

namespace bmpf_tool {
namespace {

// A set of 24-bit colours that holds at most `limit` + 1 of them: open
// addressing in a table at least twice that size. The run of equal colours
// that photographs and flat areas have costs one compare per pixel.
class ColourSet {
 public:
  explicit ColourSet(size_t limit) : limit_(limit) {
    size_t slots = 64;
    while (slots < 2 * (limit + 1)) slots *= 2;
    table_.assign(slots, kEmpty);
  }

  // Adds a colour; false once the set holds more than the limit.
  bool Add(uint32_t colour) {
    if (colour == last_) return true;
    last_ = colour;
    const size_t mask = table_.size() - 1;
    for (size_t i = (colour * 2654435761u) >> 8 & mask;; i = (i + 1) & mask) {
      if (table_[i] == colour) return true;
      if (table_[i] == kEmpty) {
        table_[i] = colour;
        return ++size_ <= limit_;
      }
    }
  }

  size_t Size() const { return size_; }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  const size_t limit_;
  std::vector<uint32_t> table_;
  uint32_t last_ = kEmpty;
  size_t size_ = 0;
};

size_t CountPaletteColours(SourceImage& image, size_t limit) {
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(image.Bitmap().paletteHandle, &count);
  const std::array<bool, 256>& used = image.UsedIndices();
  ColourSet set(limit);
  for (size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) continue;
    // An index past the palette shows black, as in the RGBA copy.
    const uint8_t* e = entries && i < static_cast<size_t>(count) ? entries + 4 * i : nullptr;
    if (!set.Add(e ? uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0] : 0)) break;
  }
  return set.Size();
}

size_t CountDirectColours(const BitmapRecord& b, size_t limit) {
  const uint8_t* pixels = HostBitmapPixels(&b);
  const uint32_t w = static_cast<uint32_t>(b.width), step = static_cast<uint32_t>(b.bitsPerPixel / 8);
  ColourSet set(limit);
  for (int32_t y = 0; pixels && y < b.height; ++y) {
    const uint8_t* px = pixels + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(b.bytesPerRow);
    for (uint32_t x = 0; x < w; ++x, px += step) {
      const uint32_t c = step == 2 ? (px[0] | uint32_t{px[1]} << 8) & 0x7FFF : uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
      if (!set.Add(c)) return set.Size();
    }
  }
  return set.Size();
}

}  // namespace

size_t CountColours(const RgbaImage& image, size_t limit) {
  ColourSet set(limit);
  const uint8_t* px = image.pixels.data();
  // Alpha is left out, so pixels differing only in it count once.
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (!set.Add(uint32_t{px[i]} << 16 | uint32_t{px[i + 1]} << 8 | px[i + 2])) break;
  }
  return set.Size();
}

size_t CountColours(SourceImage& image, size_t limit) {
  if (!image.HasBitmap()) return CountColours(image.Rgba(), limit);
  const int32_t bits = image.Bitmap().bitsPerPixel;
  if (bits <= 8) return CountPaletteColours(image, limit);
  return CountDirectColours(image.Bitmap(), limit);
}

}  // namespace bmpf_tool
