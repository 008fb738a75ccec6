// PNG input for the commands that read images.
#pragma once

#include <string>

#include "load_image.h"

namespace bmpf_tool {

// True when the file begins with the PNG signature.
bool LooksLikePng(const std::string& path);

// Reads a PNG of any colour type and depth as 8-bit RGBA (transparency
// chunks become alpha). Returns "" on success, else what is wrong.
std::string ReadPngRgba(const std::string& path, RgbaImage* image);

}  // namespace bmpf_tool
