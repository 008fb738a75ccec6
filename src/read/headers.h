// The information header of a bitmap or an icon image as the reading side
// sees it, and the rules that detection and loading both apply to it.
#pragma once

#include <stdint.h>

#include "filter/file_layout.h"
#include "kernel/bytes.h"

namespace bmpf {

// The fields of an information header that identification and loading use.
// Fields the header's stated size does not reach are 0.
struct InfoHeaderFields {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;
};

// A header of any size but 12, laid out as the 40-byte one as far as `size`
// reaches; `h` holds at least 40 bytes (zeros past what was read).
inline InfoHeaderFields ParseInfoHeader(const uint8_t* h, uint32_t size) {
  InfoHeaderFields f;
  f.width = LoadLe32Signed(h + kInfoWidth);
  f.height = LoadLe32Signed(h + kInfoHeight);
  if (size >= kMinOtherHeaderSize) f.bitsPerPixel = LoadLe16(h + kInfoBitCount);
  if (size >= kOtherHeaderCompressionFrom) f.compression = LoadLe32(h + kInfoCompression);
  if (size >= kOtherHeaderResolutionFrom) {
    f.xPelsPerMeter = LoadLe32Signed(h + kInfoXPelsPerMeter);
    f.yPelsPerMeter = LoadLe32Signed(h + kInfoYPelsPerMeter);
  }
  if (size >= kInfoColorsUsedFrom) f.colorsUsed = LoadLe32(h + kInfoColorsUsed);
  return f;
}

// The 12-byte OS/2 1.x header: unsigned 16-bit sizes, no compression.
inline InfoHeaderFields ParseCoreHeader(const uint8_t* h) {
  InfoHeaderFields f;
  f.width = LoadLe16(h + kCoreWidth);
  f.height = LoadLe16(h + kCoreHeight);
  f.bitsPerPixel = LoadLe16(h + kCoreBitCount);
  return f;
}

// The 40 bytes at the image offset of an icon or cursor entry; false unless
// they are a 40-byte header. Its height counts the colour rows and the mask
// rows together and is halved here.
inline bool ParseIconImageHeader(const uint8_t* h, InfoHeaderFields* out) {
  if (LoadLe32(h + kInfoSize) != kInfoHeaderSize) return false;
  *out = ParseInfoHeader(h, kInfoHeaderSize);
  out->height /= 2;
  return true;
}

// The resolution a header gives, in dots per inch: a 40-byte header each
// axis whose stored value is not 0; a header of another size from 32 bytes
// on both, 0 included; others none. Axes not given are left as they are.
inline void TakeResolution(uint32_t headerSize, const InfoHeaderFields& f, int32_t* x, int32_t* y) {
  if (headerSize == kInfoHeaderSize) {
    if (f.xPelsPerMeter != 0) *x = DotsPerInch(f.xPelsPerMeter);
    if (f.yPelsPerMeter != 0) *y = DotsPerInch(f.yPelsPerMeter);
  } else if (headerSize != kCoreHeaderSize && headerSize >= kOtherHeaderResolutionFrom) {
    *x = DotsPerInch(f.xPelsPerMeter);
    *y = DotsPerInch(f.yPelsPerMeter);
  }
}

// What the bit-field masks of a 16-bit image say: 5-5-5, 5-6-5, or a set
// the module does not load.
enum class Masks16 { k555, k565, kOther };

inline Masks16 ClassifyMasks16(uint32_t red, uint32_t green, uint32_t blue) {
  if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F) return Masks16::k555;
  if (red == 0xF800 && green == 0x07E0 && blue == 0x001F) return Masks16::k565;
  return Masks16::kOther;
}

// True when the compression value selects run-length decoding: every value
// but none and bit-field masks.
inline bool IsRunLengthCode(uint32_t compression) { return compression != 0 && compression != 3; }

// True for the depths a file may have.
inline bool IsFileDepth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace bmpf
