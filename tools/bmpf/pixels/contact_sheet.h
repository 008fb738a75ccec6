// Draws images side by side over a checkerboard, each labelled underneath.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

struct SheetCell {
  RgbaImage image;
  std::string label;  // e.g. "32x32 8bit"
};

// A cell's size and label, known before its image is loaded.
struct CellSize {
  uint32_t width = 0, height = 0;
  std::string label;
};

// The label of an image of width x height at `bits` per pixel (0: a PNG).
std::string SheetLabel(uint32_t width, uint32_t height, int32_t bits);

// "" when a sheet of such cells may be drawn (its size, in 64 bits, is
// within the pixel limit), else why not.
std::string CheckSheet(const std::vector<CellSize>& cells);

// Draws the sheet as one opaque RGBA image into *sheet. Its size is worked
// out in 64 bits and checked against the pixel limit before it is made;
// "" on success, else why it is not drawn.
std::string DrawSheet(const std::vector<SheetCell>& cells, RgbaImage* sheet);

}  // namespace bmpf_tool
