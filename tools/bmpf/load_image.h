// The RGBA form of an image, and the page count of a file the module reads.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "bmpfilter.h"

namespace bmpf_tool {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // top row first, 4 bytes a pixel
  int32_t xDpi = 0, yDpi = 0;   // resolution, 0 when unknown
};

// Pages of an icon or cursor file (1 for any other file the module reads),
// or 0 with the reason in *why.
int32_t CountPages(const std::string& path, std::string* why);

}  // namespace bmpf_tool
