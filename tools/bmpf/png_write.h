// PNG output for the commands that write images.
#pragma once

#include <stdint.h>

#include <string>

#include "load_image.h"

namespace bmpf_tool {

// Writes the image as an 8-bit RGBA PNG, with its resolution when known.
// Returns "" on success, else what went wrong.
std::string WritePngRgba(const std::string& path, const RgbaImage& image);

}  // namespace bmpf_tool
