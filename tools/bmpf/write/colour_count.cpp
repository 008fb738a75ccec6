/*
 * Counts the distinct colours of an image up to a limit, and numbers them in the order they were
 * first met. ColourSet is a hash table with open addressing, and the counting functions feed it
 * until it holds limit + 1 colours, which stands for "too many". Bitmaps of up to 8 bits are
 * counted by the palette entries their pixels use, deeper ones and RGBA images pixel by pixel.
 */
#include "write/colour_count.h"

#include <vector>

namespace bmpf_tool {

ColourSet::ColourSet(size_t limit) : limit_(limit) {
  // The slot count is a power of two, so that Slot can wrap with a mask, and at least twice the
  // most colours held, so a probe meets an empty slot and ends. A limit of 256 needs 514 slots and
  // gets 1024.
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
  // Neighbouring pixels often match, and this spares them the lookup. It also returns true for a
  // repeat of the colour that went past the limit, so callers must stop at the first false.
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

// Meaningful just for colours already added: an absent one lands on an empty slot, whose order is
// 0 like the first colour's.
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

// Marks the indices row by row and stops at the first row after which the
// entries used hold more than `limit` colours.
size_t CountPaletteColours(const BitmapRecord& b, size_t limit) {
  int32_t count = 0;
  const uint8_t* entries = HostPaletteEntries(b.paletteHandle, &count);
  const uint8_t* pixels = HostBitmapPixels(&b);
  bool used[256] = {};
  size_t marked = 0, colours = 0;
  for (int32_t y = 0; pixels && y < b.height && colours <= limit; ++y) {
    MarkUsedIndices(pixels + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(b.bytesPerRow),
                    static_cast<uint32_t>(b.width), b.bitsPerPixel, used);
    size_t now = 0;
    for (bool u : used) now += u;
    // Marks are never cleared, so an equal count means the same entries are in use and the last
    // result still holds.
    if (now != marked) colours = CountUsedEntries(used, entries, count, limit);
    marked = now;
  }
  return colours;
}

}  // namespace

bool AddBitmapColours(const BitmapRecord& b, ColourSet* set) {
  const uint8_t* pixels = HostBitmapPixels(&b);
  const uint32_t w = static_cast<uint32_t>(b.width), step = static_cast<uint32_t>(b.bitsPerPixel / 8);
  for (int32_t y = 0; pixels && y < b.height; ++y) {
    const uint8_t* px = pixels + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(b.bytesPerRow);
    for (uint32_t x = 0; x < w; ++x, px += step) {
      // The top bit of a 16-bit pixel is no part of its colour: 0x8001 and 0x0001 count as one.
      // These keys stay 15-bit values, not widened to 24 bits.
      const uint32_t c =
          step == 2 ? (px[0] | uint32_t{px[1]} << 8) & 0x7FFF : uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
      if (!set->Add(c)) return false;
    }
  }
  return true;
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
  const int32_t bits = image.Bitmap().bitsPerPixel;
  if (bits <= 8) return CountPaletteColours(image.Bitmap(), limit);
  ColourSet set(limit);
  // The result can be ignored because Size already shows limit + 1 when the scan stopped early.
  AddBitmapColours(image.Bitmap(), &set);
  return set.Size();
}

}  // namespace bmpf_tool
