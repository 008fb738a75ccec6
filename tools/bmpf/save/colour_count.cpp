#include "save/colour_count.h"

#include <vector>

namespace bmpf_tool {

ColourSet::ColourSet(size_t limit) : limit_(limit) {
  size_t slots = 64;
  while (slots < 2 * (limit + 1)) slots *= 2;
  table_.assign(slots, kEmpty);
  order_.assign(slots, 0);
}

size_t ColourSet::Slot(uint32_t colour) const {
  const size_t mask = table_.size() - 1;
  size_t i = (colour * 2654435761u) >> 8 & mask;
  while (table_[i] != colour && table_[i] != kEmpty) i = (i + 1) & mask;
  return i;
}

bool ColourSet::Add(uint32_t colour) {
  if (colour == last_) return true;
  last_ = colour;
  const size_t i = Slot(colour);
  if (table_[i] == kEmpty) {
    table_[i] = colour;
    order_[i] = static_cast<uint32_t>(colours_.size());
    colours_.push_back(colour);
  }
  return colours_.size() <= limit_;
}

uint32_t ColourSet::IndexOf(uint32_t colour) const { return order_[Slot(colour)]; }

namespace {

// Distinct colours of the palette entries marked used; an index past the
// palette shows black, as in the RGBA copy.
size_t CountUsedEntries(const bool* used, const uint8_t* entries, int32_t count, size_t limit) {
  ColourSet set(limit);
  for (size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    const uint8_t* e = entries && i < static_cast<size_t>(count) ? entries + 4 * i : nullptr;
    if (!set.Add(e ? uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0] : 0)) break;
  }
  return set.Size();
}

// Adds the colours of one stored row of 16 (by 5-5-5 value), 24 or 32 bits
// until the set is full; false when it overflowed.
bool AddRowColours(const uint8_t* px, uint32_t width, int32_t bits, ColourSet* set) {
  const uint32_t step = static_cast<uint32_t>(bits / 8);
  for (uint32_t x = 0; x < width; ++x, px += step) {
    const uint32_t c =
        step == 2 ? (px[0] | uint32_t{px[1]} << 8) & 0x7FFF : uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
    if (!set->Add(c)) return false;
  }
  return true;
}

}  // namespace

RowColours::RowColours(const BitmapRecord& image, size_t limit)
    : width_(static_cast<uint32_t>(image.width)),
      bits_(image.bitsPerPixel),
      palette_(image.bitsPerPixel <= 8),
      limit_(limit),
      set_(limit) {
  if (palette_) entries_ = HostPaletteEntries(image.paletteHandle, &entryCount_);
}

// A palette row marks its indices; the entries are counted again only when
// a new index turns up.
bool RowColours::Add(const uint8_t* row) {
  if (!palette_) return AddRowColours(row, width_, bits_, &set_);
  MarkUsedIndices(row, width_, bits_, used_.data());
  size_t now = 0;
  for (bool u : used_) now += u;
  if (now != marked_) colours_ = CountUsedEntries(used_.data(), entries_, entryCount_, limit_);
  marked_ = now;
  return colours_ <= limit_;
}

size_t CountColours(const RgbaImage& image, size_t limit) {
  ColourSet set(limit);
  const uint8_t* px = image.pixels.data();
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (!set.Add(uint32_t{px[i]} << 16 | uint32_t{px[i + 1]} << 8 | px[i + 2])) break;
  }
  return set.Size();
}

size_t CountColours(const SourceImage& image, size_t limit) {
  if (!image.HasBitmap()) return CountColours(image.Rgba(), limit);
  const BitmapRecord& b = image.Bitmap();
  RowColours colours(b, limit);
  const uint8_t* pixels = HostBitmapPixels(&b);
  for (int32_t y = 0; pixels && y < b.height; ++y) {
    if (!colours.Add(pixels + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(b.bytesPerRow))) break;
  }
  return colours.Count();
}

}  // namespace bmpf_tool
