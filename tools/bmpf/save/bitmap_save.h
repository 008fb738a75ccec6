// Writing an image through the module: the formats of `bmpf convert`.
#pragma once

#include <stdint.h>

#include <string>

#include "outputs/output_formats.h"
#include "pixels/rgba_image.h"
#include "read/source_image.h"
#include "save/reduction.h"

namespace bmpf_tool {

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
// A reduction to a palette is made as `reduction` says (by default the
// dither the output gets, onto a palette chosen for the image). Returns ""
// on success, else what went wrong. RLE rows are packed on `rleThreads`
// (save/rle_bitmap.h).
std::string SaveRgba(const std::string& path, const RgbaImage& image, int32_t format, int32_t bitsPerPixel,
                     uint32_t pageOptions, int32_t page, const Reduction& reduction = Reduction(), int rleThreads = 0);

// The same for an image in its own form. A bitmap goes to the module as it
// was loaded, so a same-depth save copies its rows and a larger palette depth
// keeps its palette; an RGBA copy is made only where the depth goes down or
// the output needs it. May turn the image into RGBA on the way. A bmp or rle
// output at 32 bits of an image with transparency is written by the tool,
// with the alpha named in its header (save/alpha_bitmap.h); rle at 4 and 8
// bits is packed by the tool (save/rle_bitmap.h) from the rows and palette
// the module's save would take.
std::string SaveImage(const std::string& path, SourceImage& image, int32_t format, int32_t bitsPerPixel,
                      uint32_t pageOptions, int32_t page, const Reduction& reduction = Reduction(), int rleThreads = 0);

}  // namespace bmpf_tool
