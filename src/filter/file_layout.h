// On-disk layout of bitmap, bitmap array, icon and cursor files: every
// field that reading or writing touches, named once. All little-endian.
#pragma once

#include <stdint.h>

#include "kernel/bytes.h"

namespace bmpf {

constexpr uint16_t kSignatureBM = 0x4D42;  // "BM"
constexpr uint16_t kSignatureBA = 0x4142;  // "BA"

// Icon and cursor directory header, 6 bytes at 0.
constexpr unsigned kIconDirSize = 6;
constexpr unsigned kIconDirReserved = 0;
constexpr unsigned kIconDirType = 2;
constexpr unsigned kIconDirCount = 4;
constexpr uint16_t kIconTypeIcon = 1;
constexpr uint16_t kIconTypeCursor = 2;
constexpr uint32_t kMaxIconImages = 0xFFFF;  // the count is a word

// What a directory header says.
struct IconDirectory {
  uint16_t type = 0;
  uint16_t count = 0;
};

// True when the 6 bytes at p are an icon or cursor directory header:
// reserved 0, type 1 or 2, at least one image.
inline bool ParseIconDirectory(const uint8_t* p, IconDirectory* out) {
  out->type = LoadLe16(p + kIconDirType);
  out->count = LoadLe16(p + kIconDirCount);
  return LoadLe16(p + kIconDirReserved) == 0 && (out->type == kIconTypeIcon || out->type == kIconTypeCursor) &&
         out->count != 0;
}

// The page a read is about: below 1 is page 1, past the end the last page.
inline int32_t ClampPage(int32_t page, uint16_t count) { return page < 1 ? 1 : page > count ? count : page; }

// Directory entries, 16 bytes each, right behind the header.
constexpr unsigned kIconEntrySize = 16;
constexpr unsigned kIconEntryWidth = 0;
constexpr unsigned kIconEntryHeight = 1;
constexpr unsigned kIconEntryColorCount = 2;
constexpr unsigned kIconEntryPlanes = 4;    // a cursor's hot spot x
constexpr unsigned kIconEntryBitCount = 6;  // a cursor's hot spot y
constexpr unsigned kIconEntryBytes = 8;
constexpr unsigned kIconEntryImageOffset = 12;

// File offset of the directory entry of page p, counted from 1.
constexpr uint32_t IconEntryOffset(uint32_t page) { return kIconEntrySize * page - (kIconEntrySize - kIconDirSize); }

// Bitmap file header, 14 bytes; the bitmap array header of OS/2 has the
// same size and is followed by the file header of its first element.
constexpr unsigned kFileHeaderSize = 14;
constexpr unsigned kFileHeaderTotalSize = 2;
constexpr unsigned kFileHeaderPixelOffset = 10;
constexpr unsigned kArrayHeaderSize = 14;

// Information header sizes.
constexpr uint32_t kCoreHeaderSize = 12;   // OS/2 1.x
constexpr uint32_t kInfoHeaderSize = 40;   // Windows
constexpr uint32_t kOs2V2HeaderSize = 64;  // OS/2 2.x as written
constexpr uint32_t kMinOtherHeaderSize = 16;

// Fields of the 40-byte header, also of headers of other sizes as far as
// their stated size reaches; offsets from the header's start.
constexpr unsigned kInfoSize = 0;
constexpr unsigned kInfoWidth = 4;
constexpr unsigned kInfoHeight = 8;
constexpr unsigned kInfoPlanes = 12;
constexpr unsigned kInfoBitCount = 14;
constexpr unsigned kInfoCompression = 16;
constexpr unsigned kInfoImageSize = 20;
constexpr unsigned kInfoXPelsPerMeter = 24;
constexpr unsigned kInfoYPelsPerMeter = 28;
constexpr unsigned kInfoColorsUsed = 32;
// Later Windows headers (52 bytes and more, but not the 64-byte OS/2 2.x
// one) keep the three bit-field masks inside the header.
constexpr unsigned kInfoRedMask = 40;
constexpr unsigned kInfoGreenMask = 44;
constexpr unsigned kInfoBlueMask = 48;
// Headers of 56 bytes and more also keep the alpha mask; the 108- and
// 124-byte ones then a colour space and (124) a rendering intent.
constexpr unsigned kInfoAlphaMask = 52;
constexpr unsigned kInfoColourSpace = 56;
constexpr unsigned kInfoIntent = 108;
constexpr uint32_t kV2HeaderSize = 52;
constexpr uint32_t kV3HeaderSize = 56;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kOtherHeaderCompressionFrom = kInfoCompression + 4;
constexpr uint32_t kOtherHeaderResolutionFrom = kInfoYPelsPerMeter + 4;
constexpr uint32_t kInfoColorsUsedFrom = kInfoColorsUsed + 4;
constexpr uint32_t kHeaderMasksFrom = kInfoBlueMask + 4;
constexpr uint32_t kHeaderAlphaMaskFrom = kInfoAlphaMask + 4;

// Fields of the 12-byte OS/2 1.x header: 16-bit sizes.
constexpr unsigned kCoreWidth = 4;
constexpr unsigned kCoreHeight = 6;
constexpr unsigned kCorePlanes = 8;
constexpr unsigned kCoreBitCount = 10;

// Palette entries: blue, green, red, reserved; OS/2 1.x leaves out the fourth.
constexpr uint32_t kPaletteEntryBytes = 4;
constexpr uint32_t kCorePaletteEntryBytes = 3;

// Red, green and blue bit-field masks, dwords after a 40-byte header; alpha
// bit fields (compression 6) add the alpha mask.
constexpr uint32_t kBitFieldMasksBytes = 12;
constexpr uint32_t kAlphaBitFieldMasksBytes = 16;

// Compression codes of the information header.
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// File offset of the image-size field of a bitmap with a 40-byte header.
constexpr uint32_t kBitmapImageSizeAt = kFileHeaderSize + kInfoImageSize;

// Pixels per metre to dots per inch, rounded to the nearest dot. Worked in 64
// bits so that a huge stored value cannot overflow; every value a 32-bit
// computation gets right comes out the same.
inline int32_t DotsPerInch(int32_t pixelsPerMetre) {
  return static_cast<int32_t>((static_cast<int64_t>(pixelsPerMetre) * 254 + 5000) / 10000);
}

// Pixels per metre from dots per inch, rounded to the nearest whole number.
inline uint32_t PixelsPerMetre(int32_t dpi) { return (static_cast<uint32_t>(dpi) * 10000u + 127u) / 254u; }

}  // namespace bmpf
