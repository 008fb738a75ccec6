/*
 * Lays out images in one row with their labels beneath and paints them into a single opaque image.
 * SheetExtent works out the size from image sizes and labels alone, so CheckSheet can refuse a
 * sheet before any image is loaded, and DrawSheet uses the same sums before allocating. Canvas
 * then does the painting without bounds checks, relying on that extent to hold everything drawn.
 */
#include "pixels/contact_sheet.h"

#include <algorithm>

#include "pixels/label_font.h"
#include "pixels/pixel_limit.h"

namespace bmpf_tool {
namespace {

constexpr int kMargin = 12;   // around the sheet and between cells
constexpr int kLabelGap = 6;  // between an image and its label
constexpr int kLabelScale = 2;
constexpr int kChecker = 8;  // checkerboard square
constexpr uint8_t kBackground = 255, kCheckLight = 204, kCheckDark = 153, kInk = 32;

// A canvas whose size was checked: every pixel index fits in size_t.
class Canvas {
 public:
  Canvas(uint32_t width, uint32_t height) {
    sheet_.width = width;
    sheet_.height = height;
    // The fill value 255 goes into all four channels, which makes the sheet opaque white from the
    // start.
    sheet_.pixels.assign(size_t{width} * height * 4, kBackground);
  }

  // Does not check x and y; they must lie inside the sheet.
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &sheet_.pixels[(static_cast<size_t>(y) * sheet_.width + static_cast<size_t>(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
  }

  // The image composited over a checkerboard at (left, top).
  void DrawImage(const RgbaImage& im, int left, int top) {
    for (uint32_t y = 0; y < im.height; ++y) {
      for (uint32_t x = 0; x < im.width; ++x) {
        const uint8_t* s = &im.pixels[(static_cast<size_t>(y) * im.width + x) * 4];
        const bool light = ((x / kChecker) + (y / kChecker)) % 2 == 0;
        const int under = light ? kCheckLight : kCheckDark, a = s[3];
        // Adding 127 rounds to the nearest value: 255 at alpha 128 over 153 gives (32640 + 19431 +
        // 127) / 255 = 204. The result never exceeds 255, so the cast loses nothing.
        auto mix = [&](uint8_t c) { return static_cast<uint8_t>((c * a + under * (255 - a) + 127) / 255); };
        Put(left + static_cast<int>(x), top + static_cast<int>(y), mix(s[0]), mix(s[1]), mix(s[2]));
      }
    }
  }

  void DrawText(const std::string& text, int left, int top) {
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t* rows = Glyph(text[i]);
      const int x0 = left + static_cast<int>(i) * kGlyphAdvance * kLabelScale;
      for (int gy = 0; gy < kGlyphHeight * kLabelScale; ++gy) {
        for (int gx = 0; gx < kGlyphWidth * kLabelScale; ++gx) {
          // Dividing by the scale turns each font pixel into a 2 x 2 block; 0x10 is the leftmost
          // of the five columns.
          if (rows[gy / kLabelScale] & (0x10 >> (gx / kLabelScale))) Put(x0 + gx, top + gy, kInk, kInk, kInk);
        }
      }
    }
  }

  RgbaImage Take() { return std::move(sheet_); }

 private:
  RgbaImage sheet_;
};

// The sheet's width and height, and where the labels start, in 64 bits.
struct Extent {
  uint64_t width = kMargin, height = 0, tallest = 0, labelTop = 0;
};

// The width starts with the left margin, and each cell adds its wider part plus a margin. One 32 x
// 32 image labelled "32x32 8bit" is 142 wide, from 12 + 118 + 12, and 76 high, with its label
// starting at 50.
Extent SheetExtent(const std::vector<CellSize>& cells) {
  Extent e;
  for (const CellSize& c : cells) {
    e.width += std::max<uint64_t>(c.width, static_cast<uint64_t>(TextWidth(c.label, kLabelScale))) + kMargin;
    e.tallest = std::max<uint64_t>(e.tallest, c.height);
  }
  e.labelTop = kMargin + e.tallest + kLabelGap;
  e.height = e.labelTop + kGlyphHeight * kLabelScale + kMargin;
  return e;
}

// Reduces loaded cells to sizes so that drawing and checking share SheetExtent and cannot disagree
// on the layout.
std::vector<CellSize> SizesOf(const std::vector<SheetCell>& cells) {
  std::vector<CellSize> sizes;
  for (const SheetCell& c : cells) sizes.push_back(CellSize{c.image.width, c.image.height, c.label});
  return sizes;
}

}  // namespace

std::string SheetLabel(uint32_t width, uint32_t height, int32_t bits) {
  return std::to_string(width) + "x" + std::to_string(height) + " " +
         (bits ? std::to_string(bits) + "bit" : std::string("PNG"));
}

std::string CheckSheet(const std::vector<CellSize>& cells) {
  const Extent e = SheetExtent(cells);
  return CheckPixels(e.width, e.height);
}

// When the size is refused, *sheet is left as it was.
std::string DrawSheet(const std::vector<SheetCell>& cells, RgbaImage* sheet) {
  const Extent e = SheetExtent(SizesOf(cells));
  const std::string refused = CheckPixels(e.width, e.height);
  if (!refused.empty()) return refused;
  const uint64_t width = e.width, height = e.height, tallest = e.tallest, labelTop = e.labelTop;
  // Within the limit every coordinate fits in an int.
  Canvas canvas(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  int left = kMargin;
  for (const SheetCell& c : cells) {
    // This must match the cell width SheetExtent added, or the last cells would run off the
    // canvas. Image and label are each centred in the cell, and images stand on a common bottom
    // line: a 32-wide image over a 118-wide label moves 43 to the right.
    const int cell = std::max(static_cast<int>(c.image.width), TextWidth(c.label, kLabelScale));
    canvas.DrawImage(c.image, left + (cell - static_cast<int>(c.image.width)) / 2,
                     kMargin + static_cast<int>(tallest) - static_cast<int>(c.image.height));
    canvas.DrawText(c.label, left + (cell - TextWidth(c.label, kLabelScale)) / 2, static_cast<int>(labelTop));
    left += cell + kMargin;
  }
  *sheet = canvas.Take();
  return "";
}

}  // namespace bmpf_tool
