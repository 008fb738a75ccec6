// 32-bit bitmaps with alpha, written by the tool itself: the module writes
// 32 bits under a 40-byte header, whose fourth byte most readers take for
// padding. This one carries a 124-byte header with bit-field masks that name
// the alpha byte, as other encoders write such files, so that viewers and
// libraries show the transparency.
#pragma once

#include <string>

#include "pixels/rgba_image.h"

namespace bmpf_tool {

// Writes the image to `path` as a bottom-row-first Windows bitmap of blue,
// green, red, alpha bytes (masks 0x00FF0000, 0x0000FF00, 0x000000FF,
// 0xFF000000), sRGB, with its resolution when known. Returns "" on success,
// else what went wrong.
std::string WriteAlphaBitmap(const std::string& path, const RgbaImage& image);

}  // namespace bmpf_tool
