// ReadRows and the RLE8 row decoder.
#include "read/row_reader.h"

#include <string.h>

#include "kernel/bytes.h"
#include "kernel/guards.h"
#include "kernel/kernel.h"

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
// steps; sets *size, or holds nothing when even the last try failed.
KernelBlock TakeReadAheadBuffer(uint32_t wanted, uint32_t* size) {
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
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: return RowBytes(width, bitsPerPixel);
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

void DecodeRowRle8(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  if (TakeBlankRow(state)) {
    memset(row, 0, stride);
    return;
  }
  // The row is not cleared first: packets store from left to right, and
  // every column that none stores (before the start, skipped by a delta,
  // after the last packet) is cleared when it is passed over.
  // Columns at or past the row's end store nothing, so x is held at the end.
  uint32_t x = static_cast<uint32_t>(state->startColumn);
  if (x > stride) x = stride;
  state->startColumn = 0;
  memset(row, 0, x);
  // Below fastLimit 16 bytes may be stored at once. The bytes past a short
  // run or absolute run hold what the 16-byte move left until the next
  // packet stores there, or until they are cleared as passed over.
  const uint32_t fastLimit = capacity >= 16 ? capacity - 15 : 0;  // x below it: room for 16
  const bool roomy = fastLimit >= stride;  // every column of the row lies below it (the usual case)
  auto ClearUpTo = [&](uint32_t end) {  // from x to end, and the 16 bytes a move may have left
    if (end < x + 16) end = x + 16;
    if (end > stride) end = stride;
    if (end > x) memset(row + x, 0, end - x);
  };
  StreamCursor in(stream);
  for (;;) {
    uint8_t n, code;
    in.Pair(&n, &code);
    if (n != 0) {  // encoded run: n copies of the next byte
      if (roomy && n <= 16 && x + n <= stride) {
        Fill16(row + x, code);
        x += n;
        continue;
      }
      const uint32_t cut = stride - x < n ? stride - x : n;
      if (n <= 16 && x < fastLimit) {
        Fill16(row + x, code);
      } else {
        FillBytes(row + x, code, cut);
      }
      x += cut;
      continue;
    }
    if (code == kRleEndOfLine) break;
    if (code == kRleEndOfBitmap) {
      state->endReached = 1;
      break;
    }
    if (code == kRleDelta) {
      uint8_t dx, dy;
      in.Pair(&dx, &dy);
      const uint32_t target = stride - x < dx ? stride : x + dx;
      if (dy == 0) {
        ClearUpTo(target);
        x = target;
        continue;
      }
      ClearUpTo(stride);
      state->startColumn = static_cast<int32_t>(target);
      state->rowsToSkip = dy - 1;
      return;
    }
    // Absolute run of `code` bytes; those past the row's end are not taken
    // and are read as codes.
    const uint32_t k = stride - x < code ? stride - x : code;
    if (k <= 16 && x < fastLimit) {
      in.CopyUpTo16(row + x, k);
    } else {
      in.Copy(row + x, k);
    }
    x += k;
    in.DropPad();  // the pad that keeps codes on even offsets
  }
  ClearUpTo(stride);
}

int32_t ReadRows(const LoadRequest* request, int32_t file, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                 uint32_t compression, bool is565, uint32_t signature) {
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
  const bool iconImage = (signature & 0xFFFFu) == 0;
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
