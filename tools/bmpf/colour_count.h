// Counting an image's distinct colours to pick its default depth, in the
// image's own form, stopping as soon as the count passes the limit.
#pragma once

#include <stddef.h>

#include "own_form.h"

namespace bmpf_tool {

// Distinct colours (alpha left out) of top-row-first RGBA, counting no
// further than `limit` + 1.
size_t CountColours(const RgbaImage& image, size_t limit);

// The same for the image in its own form: a palette image by the palette
// entries its pixels use, 16 bits by 5-5-5 value, 24 and 32 bits by blue,
// green, red. The count is the one its RGBA copy would give.
size_t CountColours(SourceImage& image, size_t limit);

}  // namespace bmpf_tool
