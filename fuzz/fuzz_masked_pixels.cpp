// bmpf's reader of bit-field and alpha pixels on any bytes: a layout is read
// or refused in words, never past the bytes; a decoded image has exactly
// width x height pixels within the pixel limit, is opaque unless its alpha
// is in use, and the alpha taken alone and the scan agree with the decode.
#include "fuzz_input.h"
#include "pixels/pixel_limit.h"
#include "read/masked_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  // A small limit keeps each run fast; the limit's arithmetic is the same.
  SetPixelLimit(uint64_t{1} << 16);
  const MemoryBytes bytes(data, size);
  MaskedLayout layout;
  const std::string fault = ReadMaskedLayout(DescribeInput(bytes), &layout);
  Require(fault.empty() || !layout.present, "a refused layout is not used");
  if (!layout.present) return 0;
  Require(layout.bits == 16 || layout.bits == 32, "16 or 32 bits a pixel");
  const uint32_t* m = layout.masks;
  Require((m[0] & m[1]) == 0 && (m[0] & m[2]) == 0 && (m[1] & m[2]) == 0 && ((m[0] | m[1] | m[2]) & m[3]) == 0,
          "no two masks share a bit");
  RgbaImage image;
  AlphaUse use = AlphaUse::kNone;
  if (!DecodeMaskedPixels(bytes, layout, &image, &use).empty()) {
    Require(image.pixels.empty(), "a refused image holds no pixels");
    return 0;
  }
  Require(image.width == layout.width && image.height == layout.height, "the header's size");
  Require(uint64_t{image.width} * image.height <= PixelLimit(), "within the pixel limit");
  Require(image.pixels.size() == size_t{image.width} * image.height * 4, "four bytes a pixel");
  bool opaque = true;
  for (size_t i = 3; i < image.pixels.size(); i += 4) opaque = opaque && image.pixels[i] == 255;
  Require(use == AlphaUse::kUsed || opaque, "alpha not in use is opaque");
  Require(ScanAlpha(bytes, layout) == use, "the scan finds the decode's alpha");
  RgbaImage alone = image;
  Require(TakeAlpha(bytes, layout, &alone) == use && alone.pixels == image.pixels, "the alpha alone is the decode's");
  return 0;
}
