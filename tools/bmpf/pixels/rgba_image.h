// The RGBA form of an image: what conversions, icons and sheets work on.
#pragma once

#include <stdint.h>

#include <vector>

namespace bmpf_tool {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // top row first, 4 bytes a pixel
  int32_t xDpi = 0, yDpi = 0;   // resolution, 0 when unknown
};

}  // namespace bmpf_tool
