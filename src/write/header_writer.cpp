// WriteBitmapHeaders: everything in front of the pixel rows of a new bitmap
// file (icons and cursors: new_icon.cpp).
#include <string.h>

#include "filter/file_layout.h"
#include "kernel/bytes.h"
#include "kernel/kernel.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

// The 40-byte Windows information header of a bitmap file.
void BuildWinInfoHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel, int32_t headerKind,
                        uint32_t imageSize) {
  memset(h, 0, kInfoHeaderSize);
  StoreLe32(h + kInfoSize, kInfoHeaderSize);
  StoreLe32(h + kInfoWidth, static_cast<uint32_t>(out->width));
  StoreLe32(h + kInfoHeight, static_cast<uint32_t>(out->height));
  StoreLe16(h + kInfoPlanes, 1);
  StoreLe16(h + kInfoBitCount, static_cast<uint32_t>(bitsPerPixel));
  uint32_t compression = BMPF_COMPRESSION_NONE;
  if (headerKind == HDR_BMP_RLE) compression = bitsPerPixel == 8 ? BMPF_COMPRESSION_RLE8 : BMPF_COMPRESSION_RLE4;
  StoreLe32(h + kInfoCompression, compression);
  StoreLe32(h + kInfoImageSize, imageSize);
  StoreLe32(h + kInfoXPelsPerMeter, PixelsPerMetre(out->xResolution));
  StoreLe32(h + kInfoYPelsPerMeter, PixelsPerMetre(out->yResolution));
}

// The 64-byte OS/2 2.x header: the Windows fields, then 24 bytes of zeros.
void BuildOs2V2Header(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel, uint32_t imageSize) {
  memset(h, 0, kOs2V2HeaderSize);
  BuildWinInfoHeader(h, out, bitsPerPixel, HDR_OS2_V2, imageSize);
  StoreLe32(h + kInfoSize, kOs2V2HeaderSize);
}

// The 12-byte OS/2 1.x core header; sizes are 16-bit there.
void BuildOs2CoreHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel) {
  StoreLe32(h + kInfoSize, kCoreHeaderSize);
  StoreLe16(h + kCoreWidth, static_cast<uint32_t>(out->width));
  StoreLe16(h + kCoreHeight, static_cast<uint32_t>(out->height));
  StoreLe16(h + kCorePlanes, 1);
  StoreLe16(h + kCoreBitCount, static_cast<uint32_t>(bitsPerPixel));
}

// Size of the information header written for a header kind.
uint32_t InfoHeaderSizeOf(int32_t headerKind) {
  if (headerKind == HDR_OS2) return kCoreHeaderSize;
  if (headerKind == HDR_OS2_V2) return kOs2V2HeaderSize;
  return kInfoHeaderSize;
}

}  // namespace

int32_t WriteBitmapHeaders(int32_t file, const BitmapRecord* out, int32_t bitsPerPixel, int32_t headerKind,
                           const uint8_t* paletteBlock) {
  const uint32_t n = PaletteEntries(bitsPerPixel);
  const uint32_t imageSize = static_cast<uint32_t>(out->bytesPerRow) * static_cast<uint32_t>(out->height);
  const uint32_t headerSize = InfoHeaderSizeOf(headerKind);
  const uint32_t entryBytes = headerKind == HDR_OS2 ? kCorePaletteEntryBytes : kPaletteEntryBytes;
  const uint32_t dataOffset = kFileHeaderSize + headerSize + entryBytes * n;

  uint8_t fileHeader[kFileHeaderSize] = {'B', 'M'};
  StoreLe32(fileHeader + kFileHeaderTotalSize, dataOffset + imageSize);
  StoreLe32(fileHeader + kFileHeaderPixelOffset, dataOffset);
  if (!WriteAll(file, fileHeader, sizeof fileHeader)) return BMPF_ERR_WRITE;

  uint8_t header[kOs2V2HeaderSize];
  if (headerKind == HDR_OS2) {
    BuildOs2CoreHeader(header, out, bitsPerPixel);
  } else if (headerKind == HDR_OS2_V2) {
    BuildOs2V2Header(header, out, bitsPerPixel, imageSize);
  } else {
    BuildWinInfoHeader(header, out, bitsPerPixel, headerKind, imageSize);
  }
  if (!WriteAll(file, header, headerSize)) return BMPF_ERR_WRITE;

  if (n == 0) return BMPF_OK;
  const uint8_t* entries = paletteBlock + kPaletteBlockEntriesAt;
  if (headerKind == HDR_OS2) {
    // 3-byte entries: blue, green, red of each 4-byte entry.
    for (uint32_t i = 0; i < n; ++i) {
      if (!WriteAll(file, entries + kPaletteEntryBytes * i, kCorePaletteEntryBytes)) return BMPF_ERR_WRITE;
    }
    return BMPF_OK;
  }
  return WriteAll(file, entries, kPaletteEntryBytes * n) ? BMPF_OK : BMPF_ERR_WRITE;
}

}  // namespace bmpf
