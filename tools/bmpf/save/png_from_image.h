// PNG output for the commands that write images.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/source_image.h"
#include "png/png_writer.h"

namespace bmpf_tool {

// Writes the image as an 8-bit PNG with its resolution when known: RGB when
// every pixel is opaque, else RGBA, compressed as `options` say. Returns ""
// on success, else what went wrong.
std::string WritePngRgba(const std::string& path, const RgbaImage& image, const png_codec::PngOptions& options = {});

// Writes an image in its own form, row by row: a bitmap without an icon's
// mask as WriteBitmapPng writes it (a palette bitmap as an indexed PNG of its
// depth with its palette, 16 and 24 bits as RGB or, 24 bits of at most 256
// colours, indexed); anything else (an icon's mask, 32 bits) through RGBA
// as above.
std::string WritePng(const std::string& path, SourceImage& image, const png_codec::PngOptions& options = {});

}  // namespace bmpf_tool
