// Putting an image in the middle of an opaque square of a plain colour, for
// icons that platforms show without transparency.
#pragma once

#include <stdint.h>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

struct Rgb {
  uint8_t red = 255, green = 255, blue = 255;
};

// A side x side opaque image of `background` with `image` (at most that
// size) centred on it, its alpha blended over the colour.
RgbaImage PadOnBackground(const RgbaImage& image, uint32_t side, Rgb background);

}  // namespace bmpf_tool
