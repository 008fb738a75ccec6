// The tool's one reader of a bitmap's information header, with the colour
// masks and the palette extent that follow from it: every header variant
// (OS/2 1.x, Windows 40 bytes, V2 to V5, OS/2 2.x, other sizes), whether it
// begins a bitmap file or an icon page.
#pragma once

#include <stdint.h>

#include "read/byte_source.h"

namespace bmpf_tool {

enum class HeaderVariant { kCore, kInfo, kV2, kV3, kV4, kV5, kOs2V2, kOther };

// Where a bitmap's alpha is held.
enum class AlphaSource {
  kNone,        // no alpha channel
  kMask,        // an alpha mask
  kFourthByte,  // the fourth byte of an uncompressed 32-bit pixel
};

struct InfoHeader {
  uint32_t size = 0;  // as stored: the header's own bytes
  HeaderVariant variant = HeaderVariant::kOther;
  int32_t width = 0, height = 0;  // as stored; an icon page's height counts its mask rows too
  uint32_t planes = 0, bits = 0, compression = 0, imageSize = 0, coloursUsed = 0;
  int32_t xPelsPerMetre = 0, yPelsPerMetre = 0;
  // Red, green, blue and alpha masks of a bit-field bitmap (compression 3
  // or 6 of a Windows header), the defaults of an uncompressed 16- or
  // 32-bit one; all 0 otherwise or when cut short.
  uint32_t masks[4] = {0, 0, 0, 0};
  bool masksCutShort = false;   // bit fields whose masks the file does not hold
  uint32_t maskBytesAfter = 0;  // mask bytes stored right behind the header
  AlphaSource alpha = AlphaSource::kNone;
  uint32_t paletteEntries = 0;     // entries stored behind the header and masks
  uint32_t paletteEntryBytes = 4;  // 3 for OS/2 1.x

  // A Windows header (40 bytes, or 52 and more but not OS/2 2.x's 64).
  bool Windows() const;
  // Compression 3 or 6 of a Windows header.
  bool BitFields() const;
  // Run-length data the rows are found in by walking it: RLE8 at 8 bits, RLE4 at 4.
  bool RunLength() const;
  uint32_t Width() const;
  uint32_t Height() const;  // rows, whichever way up
  bool TopDown() const { return height < 0; }
  // Bytes of the header, its masks and its palette.
  uint64_t HeadersBytes() const;
};

// The bytes of one stored row of `width` pixels of `bits`, padded to 32 bits.
uint64_t PaddedRowBytes(uint64_t width, uint32_t bits);

// Reads the header at `at` and the masks behind it. `pixelOffset`, for a
// bitmap file (0 for an icon page), may shorten an OS/2 1.x palette, as
// it does when it points inside one. False when the file ends within the
// first 12 bytes or the header claims fewer than 16 and is not OS/2 1.x.
bool ReadInfoHeader(const ByteSource& file, uint64_t at, uint64_t pixelOffset, InfoHeader* out);

}  // namespace bmpf_tool
