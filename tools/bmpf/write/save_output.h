// Writing an image through the module: the formats of `bmpf convert`.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/source_image.h"

namespace bmpf_tool {

// The module's format code for a --format word (bmp, rle, os2, os2v2, ico,
// cur), or 0.
int32_t SaveFormatFromWord(const std::string& word);

// The format an output name asks for by its extension (.bmp, .dib, .rle,
// .ico, .cur), or 0 when the extension names none.
int32_t SaveFormatFromName(const std::string& path);

// True when the format takes that depth.
bool FormatTakesDepth(int32_t format, int32_t bitsPerPixel);

// The words refusing a depth the format does not take, naming the depths it
// does: "os2 takes depth 1, 4, 8 or 24, not 16".
std::string DepthRefusal(int32_t format, int32_t bitsPerPixel);

// The default depth for an image of `colours` colours (a count that may
// stop past 256): the smallest palette depth (1, 4, 8) that holds them,
// else 24; RLE takes 4 or 8 up to 256 colours.
int32_t DepthForColours(int32_t format, size_t colours);

// The smallest palette depth (1, 4, 8) that holds the image's colours
// exactly, else 24; RLE takes 4 or 8 up to 256 colours. The second form
// gives a Windows bitmap (bmp) of an image with transparency 32 bits, which
// keep its alpha.
int32_t DefaultDepth(int32_t format, const RgbaImage& image);
int32_t DefaultDepth(int32_t format, SourceImage& image);

// "" when an uncompressed bitmap of width x height at `bitsPerPixel` in
// `format` fits the 2 GiB that the module's 32-bit file positions reach,
// else the refusal in words: past that, its writes would fail half-way.
std::string CheckBitmapFileSize(uint32_t width, uint32_t height, int32_t format, int32_t bitsPerPixel);

// Saves the image to `path` in `format` at `bitsPerPixel`. pageOptions 0
// writes a new file over any old one; PAGEOPT_INSERT or PAGEOPT_REPLACE put
// the image into an existing icon or cursor at `page` (-1: none given).
// Returns "" on success, else what went wrong.
std::string SaveRgba(const std::string& path, const RgbaImage& image, int32_t format, int32_t bitsPerPixel,
                     uint32_t pageOptions, int32_t page);

// The same for an image in its own form. A bitmap goes to the module as it
// was loaded, so a same-depth save copies its rows and a larger palette depth
// keeps its palette; an RGBA copy is made only where the depth goes down or
// the output needs it. May turn the image into RGBA on the way. A bmp or rle
// output at 32 bits of an image with transparency is written by the tool,
// with the alpha named in its header (write/alpha_bitmap.h).
std::string SaveImage(const std::string& path, SourceImage& image, int32_t format, int32_t bitsPerPixel,
                      uint32_t pageOptions, int32_t page);

}  // namespace bmpf_tool
