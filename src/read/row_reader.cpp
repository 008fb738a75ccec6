// ReadRows: the rows of one load, read or decoded, to the row callback.
#include "read/row_reader.h"

#include <string.h>

#include "kernel/bytes.h"
#include "kernel/guards.h"
#include "kernel/kernel.h"
#include "read/rle.h"

namespace bmpf {
namespace {

// The read-ahead buffer shrinks in steps of this much when memory is short.
constexpr uint32_t kReadAheadStep = 1024;

enum class RowKind { kStored, kRle8, kRle4, kUntouched };

// Picks the decoder from the compression code and the depth: at 8 and 4 bits
// every code but 0 means that depth's run-length coding.
RowKind ChooseRowKind(uint32_t compression, uint32_t bitsPerPixel) {
  if (compression == BMPF_COMPRESSION_NONE) return RowKind::kStored;
  if (bitsPerPixel == 8) return RowKind::kRle8;
  if (bitsPerPixel == 4) return RowKind::kRle4;
  switch (compression) {
    case BMPF_COMPRESSION_RLE8: return RowKind::kRle8;
    case BMPF_COMPRESSION_RLE4: return RowKind::kRle4;
    case BMPF_COMPRESSION_BITFIELDS: return RowKind::kStored;
    default: return RowKind::kUntouched;
  }
}

// Takes the biggest read-ahead buffer it can, from `wanted` down in 1 KiB
// steps; sets *size, or holds nothing when even the last try failed. A
// buffer of 0 bytes would end the stream at once and blank every row, so
// asking for none means reading without one.
KernelBlock TakeReadAheadBuffer(uint32_t wanted, uint32_t* size) {
  if (wanted == 0) return KernelBlock();
  uint32_t tryBytes = wanted;
  for (;;) {
    KernelBlock block(tryBytes);
    if (block.get()) {
      *size = tryBytes;
      return block;
    }
    if (tryBytes <= kReadAheadStep) return block;
    tryBytes -= kReadAheadStep;
  }
}

// Bytes of one row as read and delivered; 0 for a depth the reader does
// not know, so that no row reaches past the buffer of width x 4 bytes.
uint32_t RowStride(uint32_t width, uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return RowBytes(width, bitsPerPixel);
    default: return 0;
  }
}

// 16-bit 5-6-5 pixels to 5-5-5: green drops its lowest bit.
void Convert565To555(uint8_t* row, uint32_t stride) {
  for (uint32_t i = 0; i + 1 < stride; i += 2) {
    const uint32_t w = LoadLe16(row + i);
    StoreLe16(row + i, ((w & 0xFFC1u) >> 1) | (w & 0x001Fu));
  }
}

}  // namespace

int32_t ReadRows(const LoadRequest* request, int32_t file, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                 uint32_t compression, bool is565, bool iconImage) {
  // The row buffer holds width x 4 bytes; a width whose buffer size cannot
  // be counted in 32 bits is refused like a buffer that cannot be had.
  if (width > (UINT32_MAX - 3) / 4) return BMPF_ERR_NO_MEMORY;
  const uint32_t stride = RowStride(width, bitsPerPixel);
  const uint32_t rowCapacity = width * 4;
  const KernelBlock rowBlock(rowCapacity);
  uint8_t* const row = rowBlock.get();
  if (!row) return BMPF_ERR_NO_MEMORY;
  memset(row, 0, stride);

  uint32_t bufferSize = 0;
  const KernelBlock bufferBlock = TakeReadAheadBuffer(request->readBufferSize, &bufferSize);
  uint8_t* const buffer = bufferBlock.get();
  ReadAheadStream stream;
  StartReadAhead(&stream, file, buffer, bufferSize);

  const RowKind kind = ChooseRowKind(compression, bitsPerPixel);
  const bool runLength = kind == RowKind::kRle8 || kind == RowKind::kRle4;
  RleState rle;
  // The decoders read only through the buffer.
  if (runLength && !buffer) return BMPF_ERR_NO_MEMORY;

  // Rows to deliver: a band of stored rows, or all of them.
  int64_t first = 0;
  int64_t count = height;
  if (request->bandOnly && !runLength) {
    count = request->bandRowCount;
    first = request->bitmap->rowOrder == BMPF_ROWS_BOTTOM_FIRST
                ? static_cast<int64_t>(height) - request->bandRowCount - request->bandTopOffset
                : request->bandFirstRow;
    if (first != 0) KernelFileSeek(file, static_cast<int32_t>(static_cast<uint32_t>(first) * stride), KSEEK_CUR);
  }

  const uint32_t baseFlags = ROWF_ALWAYS | (runLength ? 0u : static_cast<uint32_t>(ROWF_UNCOMPRESSED));
  int32_t result = BMPF_OK;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t stored = first + i;
    const bool maskFollows = iconImage && stored == static_cast<int64_t>(height) - 1;
    switch (kind) {
      case RowKind::kStored:
        if (buffer) {
          FetchBlock(&stream, row, stride);
        } else {
          KernelFileRead(file, row, stride);
        }
        if (is565) Convert565To555(row, stride);
        break;
      case RowKind::kRle8: DecodeRowRle8(&stream, &rle, row, stride, rowCapacity); break;
      case RowKind::kRle4: DecodeRowRle4(&stream, &rle, row, stride, rowCapacity); break;
      case RowKind::kUntouched: break;
    }
    // The mask follows the colour rows at once; a mask that cannot be had
    // leaves the image without one.
    if (maskFollows) LoadIconMask(&stream, request->bitmap);

    uint32_t flags = baseFlags;
    if (stored == 0) flags |= ROWF_FIRST;
    if (i == count - 1) flags |= ROWF_LAST;
    result = request->rowCallback(request->fileInfo, request->bitmap, row, flags, static_cast<int32_t>(i), 1,
                                  request->callbackData);
    if (result != BMPF_OK) break;
  }
  return result;
}

}  // namespace bmpf
