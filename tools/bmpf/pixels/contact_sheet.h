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

// Draws the sheet as one opaque RGBA image into *sheet. Its size is worked
// out in 64 bits and checked against the pixel limit before it is made;
// "" on success, else why it is not drawn.
std::string DrawSheet(const std::vector<SheetCell>& cells, RgbaImage* sheet);

}  // namespace bmpf_tool
