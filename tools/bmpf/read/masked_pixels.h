// The 16- and 32-bit pixels of a Windows bitmap read through their channel
// masks, alpha included: bmpf's own reader for what the module leaves out
// (the alpha channel, masks other than its 5-5-5, 5-6-5 and 8-8-8 sets, and
// alpha bit fields, compression 6). Every byte comes through the file's
// ByteSource, a chunk at a time, and nothing is allocated for the image
// before its size has passed the pixel limit.
//
// Alpha:
// - with an alpha mask (a Windows header of 56 bytes or more and bit fields, or
//   compression 6), the masked bits, unless they are 0 in every pixel the
//   file holds: writers that fill the mask and not the bits are common, so
//   such an image is opaque;
// - in an uncompressed 32-bit bitmap, the fourth byte of each pixel, unless
//   it holds the same value in every pixel the file holds (the byte is
//   reserved, and writers that do not use it fill it with one value).
// Each channel of n bits is scaled to 8 bits over the full range with
// rounding: v becomes (v * 255 + m / 2) / m for m = 2^n - 1, so that the
// channel's largest value gives 255 (a 4-bit 15 gives 255, 8 gives 136).
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/byte_source.h"
#include "read/info_header.h"
#include "read/input_description.h"

namespace bmpf_tool {

// What the alpha of the pixels the file holds turned out to be.
enum class AlphaUse {
  kNone,    // no alpha channel, or fourth bytes all of one value
  kUsed,    // alpha the image is drawn with
  kUnused,  // an alpha mask whose bits are 0 in every pixel: opaque
};

// What the headers of a 16- or 32-bit Windows bitmap say of its pixels.
struct MaskedLayout {
  bool present = false;  // such a bitmap, of compression 0, 3 or 6
  uint32_t width = 0, height = 0;
  bool topDown = false;  // stored top row first (a negative height)
  uint32_t bits = 0;     // 16 or 32
  uint32_t compression = 0;
  uint64_t pixelStart = 0;           // where the first stored row begins
  uint64_t stride = 0;               // bytes of one stored row
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (0: none)
  AlphaSource alpha = AlphaSource::kNone;
};

// Takes the layout from the input's description. "" with layout->present false for a file this reader
// has nothing to do with (no "BM" bitmap, another depth or compression, an
// OS/2 header); "" with the layout; or, for a bitmap whose masks it cannot
// read (bits shared by two masks, a mask that is not one run of bits or
// reaches past the pixel, no colour mask, masks cut short), the one line
// saying so, naming the masks in hex.
std::string ReadMaskedLayout(const InputDescription& input, MaskedLayout* layout);

// Decodes every pixel into *image (top row first) with the alpha rule
// above; *use says what the alpha was. Rows the file lacks, or holds only
// part of, are 0 in every channel (with no alpha in use, opaque black). "" or why not: the
// image is over the pixel limit, or the file holds none of its rows.
std::string DecodeMaskedPixels(const ByteSource& file, const MaskedLayout& layout, RgbaImage* image, AlphaUse* use);

// Sets the alpha of *image, the same bitmap's colours already in it (same
// size, top row first), from the file's pixels by the rule above: rows the
// file lacks or holds only part of get 0 when the alpha is in use, every
// pixel 255 when it is not. Returns what the alpha was.
AlphaUse TakeAlpha(const ByteSource& file, const MaskedLayout& layout, RgbaImage* image);

// What the alpha of the file's pixels is, without an image.
AlphaUse ScanAlpha(const ByteSource& file, const MaskedLayout& layout);

}  // namespace bmpf_tool
