// Making an icon page of a given size from the images at hand.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

// The size of an image a page may be made from.
struct ImageSize {
  uint32_t width = 0, height = 0;
  bool scalable = false;  // a vector image, drawn at any size
};

// The index of the image to make a side x side page from: one of exactly
// side x side pixels (drawn for that size), else the first scalable one,
// else the smallest whose both sides are at least `side`, else the
// largest. Sizes only, so that the images need not be loaded to choose.
size_t PickSource(const std::vector<ImageSize>& images, uint32_t side);

// The image as a side x side page: resampled so that its longer side is
// `side`, centred on transparency when it is not square; unchanged when it
// already is that size. "" on success, else what is wrong.
std::string FitSquare(const RgbaImage& image, uint32_t side, RgbaImage* out);

}  // namespace bmpf_tool
