// What an output cannot hold of its image, in words for a warning: the
// transparency of a format or depth without alpha, the colours of a palette
// smaller than the image's.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/source_image.h"

namespace bmpf_tool {

// What a bitmap output of the module's `format` at `bits` per pixel loses
// of the image; "" when nothing.
std::string BitmapLosses(int32_t format, int32_t bits, SourceImage& image);

// What an icon or cursor page of `bits` per pixel (1 to 24: a mask for
// transparency) loses of the image, which it shows as `masked`
// (MaskedColours); "" when nothing. 32-bit and PNG-stored pages keep
// everything.
std::string IconPageLosses(int32_t bits, const RgbaImage& image, const RgbaImage& masked);

}  // namespace bmpf_tool
