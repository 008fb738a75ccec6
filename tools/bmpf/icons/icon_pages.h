// The icon pages the tool writes itself, and the alpha rules that choose
// between them and the module's pages.
#pragma once

#include <stdint.h>

#include <string>

#include "icons/icon_file.h"
#include "pixels/rgba_image.h"

namespace bmpf_tool {

// True when some pixel is neither fully transparent nor fully opaque.
bool HasPartialAlpha(const RgbaImage& image);

// What a page of 1, 4, 8 or 24 bits can show through its AND mask: alpha
// below `threshold` made 0 and the rest 255, and the pixels made
// transparent black. Windows draws such a page as (screen AND mask) XOR
// colour, so a colour under the mask would show over the screen.
RgbaImage MaskedColours(const RgbaImage& image, uint32_t threshold);

// A 32-bit page: a bitmap of blue, green, red, alpha rows with an AND mask
// whose bit is set where alpha is 0.
IconPage EncodeBgraPage(const RgbaImage& image);

// A page stored as an 8-bit RGBA PNG stream; "" on success, else what is
// wrong.
std::string EncodePngPage(const RgbaImage& image, IconPage* page);

}  // namespace bmpf_tool
