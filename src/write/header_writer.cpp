// WriteBitmapHeaders: everything in front of the pixel rows of a new file.
#include <string.h>

#include "kernel/bytes.h"
#include "kernel/kernel.h"
#include "write/write_layout.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

// Pixel data offsets before the palette: file header plus information header.
constexpr uint32_t kWinDataOffset = kBmFileHeaderSize + kWinInfoSize;     // 54
constexpr uint32_t kOs2DataOffset = kBmFileHeaderSize + kOs2CoreSize;     // 26
constexpr uint32_t kOs2V2DataOffset = kBmFileHeaderSize + kOs2V2InfoSize; // 78
constexpr uint32_t kIconImageOffset = kDirHeaderSize + kDirEntrySize;     // 22
constexpr unsigned kPaletteAt = 8;  // palette entries begin at this byte of paletteBlock

// Colour count of a directory entry: the low byte of 2^bits (0 for 8 and 24).
uint8_t EntryColorCount(int32_t bitsPerPixel) {
  if (bitsPerPixel < 0 || bitsPerPixel >= 32) return 0;
  return static_cast<uint8_t>(1u << bitsPerPixel);
}

// The 40-byte Windows information header of a bitmap file.
void BuildWinInfoHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel, int32_t headerKind,
                        uint32_t imageSize) {
  memset(h, 0, kWinInfoSize);
  StoreLe32(h + 0, kWinInfoSize);
  StoreLe32(h + 4, static_cast<uint32_t>(out->width));
  StoreLe32(h + 8, static_cast<uint32_t>(out->height));
  StoreLe16(h + 12, 1);
  StoreLe16(h + 14, static_cast<uint32_t>(bitsPerPixel));
  uint32_t compression = BMPF_COMPRESSION_NONE;
  if (headerKind == HDR_BMP_RLE) compression = bitsPerPixel == 8 ? BMPF_COMPRESSION_RLE8 : BMPF_COMPRESSION_RLE4;
  StoreLe32(h + 16, compression);
  StoreLe32(h + 20, imageSize);
  StoreLe32(h + 24, PixelsPerMetre(out->xResolution));
  StoreLe32(h + 28, PixelsPerMetre(out->yResolution));
}

// The 64-byte OS/2 2.x header: the Windows fields, then 24 bytes of zeros.
void BuildOs2V2Header(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel, uint32_t imageSize) {
  memset(h, 0, kOs2V2InfoSize);
  BuildWinInfoHeader(h, out, bitsPerPixel, HDR_OS2_V2, imageSize);
  StoreLe32(h + 0, kOs2V2InfoSize);
}

// The 12-byte OS/2 1.x core header; sizes are 16-bit there.
void BuildOs2CoreHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel) {
  StoreLe32(h + 0, kOs2CoreSize);
  StoreLe16(h + 4, static_cast<uint32_t>(out->width));
  StoreLe16(h + 6, static_cast<uint32_t>(out->height));
  StoreLe16(h + 8, 1);
  StoreLe16(h + 10, static_cast<uint32_t>(bitsPerPixel));
}

// Bytes of an icon image's colour and mask rows together.
uint32_t IconRowsBytes(const BitmapRecord* out) {
  return (MaskRowBytes(out->width) + static_cast<uint32_t>(out->bytesPerRow)) * static_cast<uint32_t>(out->height);
}

}  // namespace

void BuildIconEntry(uint8_t* e, const BitmapRecord* out, int32_t bitsPerPixel, uint32_t imageOffset) {
  memset(e, 0, kDirEntrySize);
  e[0] = static_cast<uint8_t>(out->width);
  e[1] = static_cast<uint8_t>(out->height);
  e[2] = EntryColorCount(out->bitsPerPixel);
  StoreLe32(e + kEntryBytesAt, kWinInfoSize + 4 * PaletteEntries(bitsPerPixel) + IconRowsBytes(out));
  StoreLe32(e + kEntryOffsetAt, imageOffset);
}

void BuildIconInfoHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel) {
  memset(h, 0, kWinInfoSize);
  StoreLe32(h + 0, kWinInfoSize);
  StoreLe32(h + 4, static_cast<uint32_t>(out->width));
  StoreLe32(h + 8, 2u * static_cast<uint32_t>(out->height));
  StoreLe16(h + 12, 1);
  StoreLe16(h + 14, static_cast<uint32_t>(bitsPerPixel));
  StoreLe32(h + 20, IconRowsBytes(out));
}

int32_t WriteBitmapHeaders(int32_t file, const BitmapRecord* out, int32_t bitsPerPixel, int32_t headerKind,
                           const uint8_t* paletteBlock) {
  const uint32_t n = PaletteEntries(bitsPerPixel);
  const uint32_t imageSize = static_cast<uint32_t>(out->bytesPerRow) * static_cast<uint32_t>(out->height);
  const bool icon = headerKind == HDR_CUR || headerKind == HDR_ICO;
  uint8_t buffer[kOs2V2InfoSize];

  if (icon) {
    uint8_t dir[kDirHeaderSize] = {};
    StoreLe16(dir + kDirTypeAt, headerKind == HDR_ICO ? kDirTypeIcon : kDirTypeCursor);
    StoreLe16(dir + kDirCountAt, 1);
    if (!WriteAll(file, dir, sizeof dir)) return BMPF_ERR_WRITE;
    BuildIconEntry(buffer, out, bitsPerPixel, kIconImageOffset);
    if (!WriteAll(file, buffer, kDirEntrySize)) return BMPF_ERR_WRITE;
    BuildIconInfoHeader(buffer, out, bitsPerPixel);
    if (!WriteAll(file, buffer, kWinInfoSize)) return BMPF_ERR_WRITE;
  } else {
    uint32_t dataOffset;
    if (headerKind == HDR_OS2) {
      dataOffset = kOs2DataOffset + 3 * n;
    } else if (headerKind == HDR_OS2_V2) {
      dataOffset = kOs2V2DataOffset + 4 * n;
    } else {
      dataOffset = kWinDataOffset + 4 * n;
    }
    uint8_t fileHeader[kBmFileHeaderSize] = {'B', 'M'};
    StoreLe32(fileHeader + kBmTotalSizeAt, dataOffset + imageSize);
    StoreLe32(fileHeader + kBmPixelOffsetAt, dataOffset);
    if (!WriteAll(file, fileHeader, sizeof fileHeader)) return BMPF_ERR_WRITE;

    uint32_t headerSize;
    if (headerKind == HDR_OS2) {
      BuildOs2CoreHeader(buffer, out, bitsPerPixel);
      headerSize = kOs2CoreSize;
    } else if (headerKind == HDR_OS2_V2) {
      BuildOs2V2Header(buffer, out, bitsPerPixel, imageSize);
      headerSize = kOs2V2InfoSize;
    } else {
      BuildWinInfoHeader(buffer, out, bitsPerPixel, headerKind, imageSize);
      headerSize = kWinInfoSize;
    }
    if (!WriteAll(file, buffer, headerSize)) return BMPF_ERR_WRITE;
  }

  if (n == 0) return BMPF_OK;
  const uint8_t* entries = paletteBlock + kPaletteAt;
  if (headerKind == HDR_OS2) {
    // 3-byte entries: blue, green, red of each 4-byte entry.
    for (uint32_t i = 0; i < n; ++i) {
      if (!WriteAll(file, entries + 4 * i, 3)) return BMPF_ERR_WRITE;
    }
    return BMPF_OK;
  }
  return WriteAll(file, entries, 4 * n) ? BMPF_OK : BMPF_ERR_WRITE;
}

}  // namespace bmpf
