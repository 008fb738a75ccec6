// PNG input for the commands that read images.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/source_image.h"

namespace bmpf_tool {

// True when the bytes begin with the 8-byte PNG signature.
bool HasPngSignature(const uint8_t* bytes, size_t size);

// True when the file begins with the PNG signature.
bool LooksLikePng(const std::string& path);

// Reads a PNG in the form conversions read best: an opaque PNG of 8-bit
// samples as a 24-bit bitmap, any other as 8-bit RGBA (transparency chunks
// become alpha). Returns "" on success, else what is wrong.
std::string ReadPng(const std::string& path, SourceImage* image);

// Reads a PNG stream held in memory (an icon page stored as PNG) as 8-bit
// RGBA. Returns "" on success, else what is wrong.
std::string DecodePngRgba(const uint8_t* bytes, size_t size, RgbaImage* image);

}  // namespace bmpf_tool
