// PNG input: PNG files, and icon pages stored as PNG streams, read through
// libspng under the tool's limits (pixel limit, chunk sizes, checksums).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"
#include "read/byte_source.h"
#include "read/icon_directory.h"
#include "read/png_header.h"
#include "read/source_image.h"

namespace bmpf_tool {

// Reads a PNG file in the form conversions read best: an opaque PNG of 8-bit
// samples as a 24-bit bitmap, any other as 8-bit RGBA (transparency chunks
// become alpha), from `descriptor` (its own, closed here), read from the
// start. Returns "" on success, else what is wrong.
std::string ReadPng(int descriptor, SourceImage* image);

// The palette (PLTE) of the PNG at `path` as entries of blue, green, red, 0;
// none for a PNG without one. "" or why the file cannot be read.
std::string ReadPngPalette(const std::string& path, std::vector<uint8_t>* entries);

// The resolution a PNG file gives (its pHYs chunk in pixels per metre), in
// dots per inch, rounded; both 0 when it gives none or cannot be read.
void ReadPngResolution(const std::string& path, int32_t* xDpi, int32_t* yDpi);

// Reads the PNG-stored icon page that `entry` describes, as 8-bit RGBA; its
// byte count is checked against the file before it is read.
std::string ReadPngPage(const ByteSource& file, const IconEntry& entry, RgbaImage* image);

// Decodes a PNG stream held in memory as 8-bit RGBA. Returns "" on success,
// else what is wrong.
std::string DecodePngRgba(const uint8_t* bytes, size_t size, RgbaImage* image);

}  // namespace bmpf_tool
