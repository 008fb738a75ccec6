// Draws images side by side over a checkerboard, each labelled underneath.
#pragma once

#include <string>
#include <vector>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

struct SheetCell {
  RgbaImage image;
  std::string label;  // e.g. "32x32 8bit"
};

// The sheet as one opaque RGBA image.
RgbaImage DrawSheet(const std::vector<SheetCell>& cells);

}  // namespace bmpf_tool
