// A 5 x 7 pixel font for the few characters of page labels.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// Rows of a glyph, top first, bit 4 the leftmost pixel; blank for characters
// the font lacks.
const uint8_t* Glyph(char c);

// Width in pixels of a text drawn at the given scale.
inline int TextWidth(const std::string& text, int scale) {
  return text.empty() ? 0 : (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

}  // namespace bmpf_tool
