// Resampling an RGBA image to another size, for the pages of an icon.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

// The image resampled to width x height with a Mitchell filter (Catmull-Rom
// when enlarging), in premultiplied alpha so that transparent pixels lend no
// colour to the edges. "" on success, else what is wrong.
std::string ResampleRgba(const RgbaImage& image, uint32_t width, uint32_t height, RgbaImage* out);

}  // namespace bmpf_tool
