/*
 * Builds two fixed palettes as flat byte lists, four bytes an entry.
 */
#include "pixels/fixed_palettes.h"

namespace bmpf_tool {

std::vector<uint8_t> Windows16Palette() {
  static const uint8_t kRgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                      {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<uint8_t> entries;
  // The table above is written red, green, blue, so the channels are swapped here.
  for (const auto& c : kRgb) entries.insert(entries.end(), {c[2], c[1], c[0], 0});
  return entries;
}

// Blue changes fastest, so steps r, g, b land at entry 36r + 6g + b: steps 1, 2, 3 give entry 51,
// stored as 153, 102, 51, 0.
std::vector<uint8_t> WebPalette() {
  std::vector<uint8_t> entries;
  for (uint32_t r = 0; r < 6; ++r) {
    for (uint32_t g = 0; g < 6; ++g) {
      for (uint32_t b = 0; b < 6; ++b)
        entries.insert(entries.end(),
                       {static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * r), 0});
    }
  }
  return entries;
}

}  // namespace bmpf_tool
