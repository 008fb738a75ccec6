/*
 * Fills the whole square with the background at alpha 255, then mixes the image over its middle,
 * reading the colour beneath from the output itself.
 */
#include "pixels/pad_image.h"

#include <stddef.h>

namespace bmpf_tool {
namespace {

uint8_t Over(uint8_t top, uint8_t alpha, uint8_t under) {
  // Adding 127 rounds to nearest: 200 at alpha 128 over 255 gives 58112 / 255, stored as 227.
  return static_cast<uint8_t>((top * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace

RgbaImage PadOnBackground(const RgbaImage& image, uint32_t side, Rgb background) {
  RgbaImage out;
  out.width = out.height = side;
  out.pixels.resize(size_t{side} * side * 4);
  for (size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = background.red;
    out.pixels[i + 1] = background.green;
    out.pixels[i + 2] = background.blue;
    out.pixels[i + 3] = 255;
  }
  // An odd gap leaves its spare pixel at the right or bottom: 33 in 48 starts at 7.
  const uint32_t left = (side - image.width) / 2, top = (side - image.height) / 2;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
      uint8_t* o = &out.pixels[(size_t{top + y} * side + left + x) * 4];
      for (int c = 0; c < 3; ++c) o[c] = Over(p[c], p[3], o[c]);
    }
  }
  return out;
}

}  // namespace bmpf_tool
