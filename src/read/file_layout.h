// On-disk layout of bitmap, bitmap array, icon and cursor files as read.
#pragma once

#include <stdint.h>

#include "kernel/bytes.h"

namespace bmpf {

constexpr uint16_t kSignatureBM = 0x4D42;  // "BM"
constexpr uint16_t kSignatureBA = 0x4142;  // "BA"

// Icon directory header (6 bytes at 0) and its 16-byte entries.
constexpr unsigned kIconDirSize = 6;
constexpr unsigned kIconDirType = 2;
constexpr unsigned kIconDirCount = 4;
constexpr unsigned kIconEntrySize = 16;
constexpr unsigned kIconEntryImageOffset = 12;
constexpr uint16_t kIconTypeIcon = 1;
constexpr uint16_t kIconTypeCursor = 2;

// File offset of the directory entry of page p, counted from 1.
inline int32_t IconEntryOffset(int32_t page) { return 16 * page - 10; }

// Bitmap file header (14 bytes) and bitmap array header (14 bytes).
constexpr unsigned kFileHeaderSize = 14;
constexpr unsigned kFileHeaderPixelOffset = 10;
constexpr unsigned kArrayHeaderSize = 14;

// Information header sizes and field offsets (relative to its start).
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x
constexpr uint32_t kInfoHeaderSize = 40;  // Windows
constexpr uint32_t kMinOtherHeaderSize = 16;
constexpr uint32_t kOtherHeaderCompressionFrom = 20;
constexpr uint32_t kOtherHeaderResolutionFrom = 32;
constexpr unsigned kInfoWidth = 4;
constexpr unsigned kInfoHeight = 8;
constexpr unsigned kInfoBitCount = 14;
constexpr unsigned kInfoCompression = 16;
constexpr unsigned kInfoXPelsPerMeter = 24;
constexpr unsigned kInfoYPelsPerMeter = 28;
constexpr unsigned kInfoColorsUsed = 32;
constexpr unsigned kCoreWidth = 4;
constexpr unsigned kCoreHeight = 6;
constexpr unsigned kCoreBitCount = 10;

constexpr uint32_t kInfoColorsUsedFrom = kInfoColorsUsed + 4;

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

// True when the compression value selects run-length decoding: every value
// but none and bit-field masks.
inline bool IsRunLengthCode(uint32_t compression) {
  return compression != 0 && compression != 3;
}

// True for the depths a file may have.
inline bool IsFileDepth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Pixels per metre to dots per inch, rounded to the nearest dot. Worked in 64
// bits so that a huge stored value cannot overflow; every value a 32-bit
// computation gets right comes out the same.
inline int32_t DotsPerInch(int32_t pixelsPerMetre) {
  return static_cast<int32_t>((static_cast<int64_t>(pixelsPerMetre) * 254 + 5000) / 10000);
}

}  // namespace bmpf
