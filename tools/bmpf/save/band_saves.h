// Conversions of an image read by bands (read/band_rows.h): rows go from the
// module's band loads straight to the PNG encoder or to the module's save,
// so that memory stays a few bands whatever the image's size. They write
// the same pixels as the conversions of the image held whole.
#pragma once

#include <stdint.h>

#include <string>

#include "png/png_writer.h"
#include "read/band_rows.h"
#include "save/reduction.h"

namespace bmpf_tool {

// How an image read by bands is written: whether its rows alone make the
// output, and at what depth.
struct BandSave {
  int32_t format = 0;  // 0: PNG, else the bitmap format
  int32_t depth = 0;   // a bitmap's
  bool streams = false;
  int rleThreads = 0;  // RLE rows are packed on these (as WriteRleBitmap)
  png_codec::PngOptions png;
};

// Plans the output of `rows` in `format` at `depth` (0: the default, or the
// fixed palette's depth of `reduction`) as StreamsToPng and StreamsAt
// allow; the PNG options and their threads go with it. "" or why a band
// cannot be read.
std::string PlanBandSave(BandRows& rows, int32_t format, int32_t depth, const Reduction& reduction,
                         const png_codec::PngOptions& png, BandSave* plan);

// Writes the rows to `path` as planned (StreamPng or StreamBitmap); "" or
// what went wrong.
std::string SaveBands(const std::string& path, BandRows& rows, const BandSave& plan);

// True when the image can be written as PNG from its rows alone: any but a
// palette image without its palette.
bool StreamsToPng(const BitmapRecord& image);

// Writes the image as PNG, as WritePng writes it held: a palette image
// indexed at its depth with its palette, a 24-bit one of at most 256
// colours indexed at the smallest depth that holds them (a first pass
// counts them), else RGB, compressed as `options` say. "" or what went
// wrong.
std::string StreamPng(const std::string& path, BandRows& rows, const png_codec::PngOptions& options);

// The depth a bitmap output in `format` gets without --depth, as
// DefaultDepth gives it for the image held (a pass over the rows counts
// the colours, stopping once there are too many to matter). 0, with
// *error set, when a band cannot be read.
int32_t StreamDefaultDepth(int32_t format, BandRows& rows, std::string* error);

// True when a bitmap output at `bits` can be written from rows alone: the
// image's own depth, a larger palette depth, or 16, 24 or 32 bits. A
// reduction to a smaller palette needs every pixel first, and so does any
// palette depth with a fixed palette (`fixedPalette`).
bool StreamsAt(const BitmapRecord& image, int32_t bits, bool fixedPalette = false);

// Saves the image through the module in `format` at `bits` (StreamsAt took
// it), RLE at 4 and 8 bits through the tool's packets (save/rle_bitmap.h):
// the save's row callback takes each row from the bands, RLE rows packed
// on `rleThreads` (as WriteRleBitmap). "" or what went wrong.
std::string StreamBitmap(const std::string& path, BandRows& rows, int32_t format, int32_t bits, int rleThreads = 0);

}  // namespace bmpf_tool
