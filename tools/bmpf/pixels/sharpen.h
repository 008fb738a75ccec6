// Sharpening a downscaled image: an unsharp mask, for small icon pages that
// a downscale leaves soft.
#pragma once

#include <stdint.h>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

// Pages of this side and below are sharpened by default when downscaled,
// by kDefaultSharpen (chosen by bench/icon_sharpness.py).
constexpr uint32_t kSharpenUpTo = 48;
constexpr double kDefaultSharpen = 0.4;

// The image plus `amount` times its difference from a Gaussian blur of it
// (sigma 0.8 pixels), worked on premultiplied alpha so that
// transparent pixels lend no colour, alpha sharpened alike; every colour is
// then kept within its alpha. An amount of 0 leaves the image as it is.
void SharpenRgba(RgbaImage* image, double amount);

// How much a page of `side` resampled from an image of largest side `from`
// is sharpened without --sharpen: kDefaultSharpen when it is downscaled to
// kSharpenUpTo or below, else 0. Icons and animated cursors make their
// pages alike.
inline double DefaultSharpenAmount(uint32_t side, uint32_t from) {
  return from > side && side <= kSharpenUpTo ? kDefaultSharpen : 0;
}

}  // namespace bmpf_tool
