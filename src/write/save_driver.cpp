// fltSave: writes one image as a Windows, RLE or OS/2 bitmap, an icon or a
// cursor, new or into an existing icon or cursor file.
#include "filter/call_table.h"
#include "filter/file_layout.h"
#include "kernel/bytes.h"
#include "kernel/guards.h"
#include "write/new_icon.h"
#include "write/save_request.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr int32_t kCreateFlags = KFILE_BINARY | KFILE_TRUNCATE | KFILE_CREATE | KFILE_RDWR;
constexpr int32_t kMaxIconSide = 255;
constexpr uint8_t kEndOfBitmap[2] = {0x00, 0x01};

bool IsIcon(int32_t format) { return format == FMT_ICO || format == FMT_CUR; }

// The depth and size checks, before anything is touched: 1 or the refusal.
int32_t CheckRequest(const SaveRequest* request) {
  const int32_t bits = request->bitsPerPixel;
  const bool common = bits == 1 || bits == 4 || bits == 8 || bits == 24;
  if (request->format == FMT_BMP) return common || bits == 16 || bits == 32 ? BMPF_OK : BMPF_ERR_DEPTH;
  if (!common) return BMPF_ERR_DEPTH;
  if (IsIcon(request->format)) {
    // A directory entry holds each side in one byte, 0 standing for 256, so
    // an empty or negative side cannot be written either.
    const BitmapRecord* source = request->bitmap;
    if (source->width < 1 || source->width > kMaxIconSide || source->height < 1 || source->height > kMaxIconSide) {
      return BMPF_ERR_ICON_TOO_BIG;
    }
  }
  return BMPF_OK;
}

int32_t HeaderKindOf(int32_t format) {
  switch (format) {
    case FMT_BMP: return HDR_BMP;
    case FMT_OS2: return HDR_OS2;
    case FMT_BMP_RLE: return HDR_BMP_RLE;
    case FMT_CUR: return HDR_CUR;
    case FMT_ICO: return HDR_ICO;
    default: return HDR_OS2_V2;
  }
}

// The bitmap rows, bottom row first, raw or RLE-encoded.
int32_t WriteBitmapRows(int32_t file, SaveSession* session) {
  SaveRequest* request = session->request;
  const RowCursor rows(request->bitmap);
  const bool rle = request->format == FMT_BMP_RLE;
  const int32_t width = session->outBitmap->width;
  const uint32_t rowBytes = static_cast<uint32_t>(session->outBitmap->bytesPerRow);
  for (int32_t r = rows.first; rows.Covers(r); r += rows.step) {
    const int32_t rc = session->FetchRow(r);
    if (rc != BMPF_OK) return rc;
    if (rle) {
      const int32_t encoded = request->bitsPerPixel == 8 ? EncodeRowRle8(file, session->rowBuffer, width)
                                                         : EncodeRowRle4(file, session->rowBuffer, width);
      if (encoded != BMPF_OK) return BMPF_ERR_WRITE;
    } else if (!WriteAll(file, session->rowBuffer, rowBytes)) {
      return BMPF_ERR_WRITE;
    }
  }
  return BMPF_OK;
}

// Ends an RLE bitmap and puts the encoded size into both size fields. The
// patches cannot fail the save: the pixel data is complete by then.
int32_t FinishRle(int32_t file, int32_t bitsPerPixel) {
  if (!WriteAll(file, kEndOfBitmap, sizeof kEndOfBitmap)) return BMPF_ERR_WRITE;
  const uint32_t length = static_cast<uint32_t>(KernelFileSeek(file, 0, KSEEK_CUR));
  uint8_t field[4];
  if (SeekTo(file, kFileHeaderTotalSize)) {
    StoreLe32(field, length);
    KernelFileWrite(file, field, sizeof field);
  }
  if (KernelFileSeek(file, kBitmapImageSizeAt, KSEEK_SET) != -1) {
    StoreLe32(field, length - kFileHeaderSize - kInfoHeaderSize - PaletteBytes(bitsPerPixel));
    KernelFileWrite(file, field, sizeof field);
  }
  return BMPF_OK;
}

// Everything written to the new file after it was created.
int32_t WriteNewFile(int32_t file, SaveSession* session, BitmapRecord* mask, int32_t headerKind) {
  SaveRequest* request = session->request;
  if (mask) return WriteNewIcon(file, session, mask, headerKind);
  if (WriteBitmapHeaders(file, session->outBitmap, request->bitsPerPixel, headerKind, session->paletteBlock) !=
      BMPF_OK) {
    return BMPF_ERR_WRITE;
  }
  const int32_t rc = WriteBitmapRows(file, session);
  if (rc != BMPF_OK) return rc;
  return request->format == FMT_BMP_RLE ? FinishRle(file, request->bitsPerPixel) : BMPF_OK;
}

}  // namespace
}  // namespace bmpf

using namespace bmpf;

extern "C" BMPF_EXPORT int32_t BMPF_CALL fltSave(SaveRequest* request) {
  FetchKernelCallTable();
  const int32_t checked = CheckRequest(request);
  if (checked != BMPF_OK) return checked;

  if (request->format == FMT_BMP_RLE && request->bitsPerPixel != 4 && request->bitsPerPixel != 8) {
    request->format = FMT_BMP;
  }
  if (request->bitsPerPixel > 8) request->saveFlags |= SAVEF_TRUE_COLOR;
  const int32_t headerKind = HeaderKindOf(request->format);
  const bool icon = IsIcon(request->format);

  if (icon) {
    const int32_t added = AddIconImage(request);
    if (added != BMPF_ERR_CREATE) return added;
  }

  // Declared in the order acquired: they give back the file, the mask,
  // then call the end callback.
  SaveSession session(request);
  const int32_t started = session.Start();
  if (started < 1) return started;
  MaskBitmap mask;
  if (icon && !MakeMaskBitmap(request->bitmap, &mask)) return BMPF_ERR_NO_MEMORY;
  const KernelFile file(KernelFileOpen(request->fileName, kCreateFlags, KFILE_PERM_WRITE));
  if (!file.IsOpen()) return BMPF_ERR_CREATE;
  return WriteNewFile(file.handle(), &session, mask.get(), headerKind);
}
