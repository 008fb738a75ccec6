// Icon and cursor images as written, and new icon and cursor files.
#include "write/new_icon.h"

#include <string.h>

#include "filter/file_layout.h"
#include "kernel/bytes.h"
#include "kernel/file_io.h"
#include "write/save_request.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

// A new file's one image follows its directory header and entry.
constexpr uint32_t kNewIconImageOffset = kIconDirSize + kIconEntrySize;

// Colour count of a directory entry: the low byte of 2^bits (0 for 8 and 24).
uint8_t EntryColorCount(int32_t bitsPerPixel) {
  if (bitsPerPixel < 0 || bitsPerPixel >= 32) return 0;
  return static_cast<uint8_t>(1u << bitsPerPixel);
}

// Bytes of an image's colour and mask rows together.
uint32_t IconRowsBytes(const BitmapRecord* out) {
  const uint32_t maskRowBytes = RowBytes(static_cast<uint32_t>(out->width), 1);
  return (maskRowBytes + static_cast<uint32_t>(out->bytesPerRow)) * static_cast<uint32_t>(out->height);
}

// The 40-byte information header of an image: height doubled for the colour
// and mask rows, no compression, no resolution.
void BuildIconInfoHeader(uint8_t* h, const BitmapRecord* out, int32_t bitsPerPixel) {
  memset(h, 0, kInfoHeaderSize);
  StoreLe32(h + kInfoSize, kInfoHeaderSize);
  StoreLe32(h + kInfoWidth, static_cast<uint32_t>(out->width));
  StoreLe32(h + kInfoHeight, 2u * static_cast<uint32_t>(out->height));
  StoreLe16(h + kInfoPlanes, 1);
  StoreLe16(h + kInfoBitCount, static_cast<uint32_t>(bitsPerPixel));
  StoreLe32(h + kInfoImageSize, IconRowsBytes(out));
}

// The colour rows, then the mask rows inverted, both bottom row first.
int32_t WriteIconRows(int32_t file, SaveSession* session, BitmapRecord* mask) {
  const RowCursor rows(session->request->bitmap);
  const uint32_t rowBytes = static_cast<uint32_t>(session->outBitmap->bytesPerRow);
  for (int32_t r = rows.first; rows.Covers(r); r += rows.step) {
    const int32_t rc = session->FetchRow(r);
    if (rc != BMPF_OK) return rc;
    if (!WriteAll(file, session->rowBuffer, rowBytes)) return BMPF_ERR_WRITE;
  }
  // The mask bitmap marks shown pixels with 1; the file's AND mask with 0.
  const uint32_t maskBytes = static_cast<uint32_t>(mask->bytesPerRow);
  uint8_t* const buffer = session->rowBuffer;
  for (int32_t r = rows.first; rows.Covers(r); r += rows.step) {
    KernelBitmapGetRow(mask, buffer, r, maskBytes);
    for (uint32_t i = 0; i < maskBytes; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
    if (!WriteAll(file, buffer, maskBytes)) return BMPF_ERR_WRITE;
  }
  return BMPF_OK;
}

}  // namespace

void BuildIconEntry(uint8_t* e, const BitmapRecord* out, int32_t bitsPerPixel, uint32_t imageOffset) {
  memset(e, 0, kIconEntrySize);
  e[kIconEntryWidth] = static_cast<uint8_t>(out->width);
  e[kIconEntryHeight] = static_cast<uint8_t>(out->height);
  e[kIconEntryColorCount] = EntryColorCount(out->bitsPerPixel);
  StoreLe32(e + kIconEntryBytes, kInfoHeaderSize + PaletteBytes(bitsPerPixel) + IconRowsBytes(out));
  StoreLe32(e + kIconEntryImageOffset, imageOffset);
}

int32_t WriteIconImage(int32_t file, SaveSession* session, BitmapRecord* mask) {
  const int32_t bitsPerPixel = session->request->bitsPerPixel;
  uint8_t header[kInfoHeaderSize];
  BuildIconInfoHeader(header, session->outBitmap, bitsPerPixel);
  if (!WriteAll(file, header, sizeof header)) return BMPF_ERR_WRITE;
  const uint32_t paletteBytes = PaletteBytes(bitsPerPixel);
  if (paletteBytes != 0 && !WriteAll(file, session->Palette(), paletteBytes)) return BMPF_ERR_WRITE;
  return WriteIconRows(file, session, mask);
}

int32_t WriteNewIcon(int32_t file, SaveSession* session, BitmapRecord* mask, int32_t headerKind) {
  uint8_t dir[kIconDirSize] = {};
  StoreLe16(dir + kIconDirType, headerKind == HDR_ICO ? kIconTypeIcon : kIconTypeCursor);
  StoreLe16(dir + kIconDirCount, 1);
  if (!WriteAll(file, dir, sizeof dir)) return BMPF_ERR_WRITE;
  uint8_t entry[kIconEntrySize];
  BuildIconEntry(entry, session->outBitmap, session->request->bitsPerPixel, kNewIconImageOffset);
  if (!WriteAll(file, entry, sizeof entry)) return BMPF_ERR_WRITE;
  return WriteIconImage(file, session, mask);
}

}  // namespace bmpf
