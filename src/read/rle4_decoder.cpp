// DecodeRowRle4: 4-bit run-length data to one row of two pixels a byte.
#include <string.h>

#include "read/row_reader.h"

namespace bmpf {
namespace {

// Stores pixel p (0 to 15) at column x: an even column sets the whole byte
// to the pixel in its high half, an odd one adds it into the low half.
inline void PutPixel(uint8_t* row, uint32_t x, uint8_t p) {
  if (x & 1) {
    row[x / 2] |= p;
  } else {
    row[x / 2] = static_cast<uint8_t>(p << 4);
  }
}

// n pixels alternating the high and the low half of v, from column x.
void PutRun(uint8_t* row, uint32_t x, uint32_t n, uint8_t v) {
  const uint8_t hi = v >> 4;
  const uint8_t lo = v & 0x0F;
  uint32_t i = 0;
  if (x & 1) {  // the run starts in a low half: later bytes hold lo, hi
    PutPixel(row, x, hi);
    ++i;
    const uint8_t swapped = static_cast<uint8_t>((lo << 4) | hi);
    const uint32_t whole = (n - i) / 2;
    FillBytes(row + (x + i) / 2, swapped, whole);
    i += 2 * whole;
    if (i < n) PutPixel(row, x + i, lo);
    return;
  }
  const uint32_t whole = n / 2;
  FillBytes(row + x / 2, v, whole);
  i = 2 * whole;
  if (i < n) PutPixel(row, x + i, hi);
}

}  // namespace

void DecodeRowRle4(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  if (TakeBlankRow(state)) {
    memset(row, 0, stride);
    return;
  }
  // Pixels at or past column 2 x stride store nothing, so x is held there.
  const uint32_t end = 2 * stride;
  uint32_t x = static_cast<uint32_t>(state->startColumn);
  if (x > end) x = end;
  state->startColumn = 0;
  // The row is not cleared first: packets store from left to right, and
  // every byte that none stores is cleared when it is passed over, the byte
  // of an odd start column included (its pixel is added into its low half).
  {
    const uint32_t before = x / 2 + 1 < stride ? x / 2 + 1 : stride;
    memset(row, 0, before);
  }
  // Short runs are stored 16 bytes at a time from byte columns below
  // fastLimit. The bytes past such a run hold what the move left until the
  // next packet stores there or they are cleared as passed over, except
  // that a run ending in a high half leaves its low half 0 for the next
  // pixel to be added into.
  const uint32_t fastLimit = capacity >= 17 ? capacity - 16 : 0;
  // Every byte column of the row lies below fastLimit (the usual case).
  const bool roomy = fastLimit >= stride;
  // Clears the bytes from the one after x's to `upTo` (byte columns), and
  // the 17 a move may have left.
  auto ClearUpTo = [&](uint32_t upTo) {
    const uint32_t from = (x + 1) / 2;
    if (upTo < x / 2 + 17) upTo = x / 2 + 17;
    if (upTo > stride) upTo = stride;
    if (upTo > from) memset(row + from, 0, upTo - from);
  };
  StreamCursor in(stream);
  for (;;) {
    uint8_t n, code;
    in.Pair(&n, &code);
    if (n != 0) {  // encoded run of n pixels of the halves of the next byte
      if (roomy && n <= 32 && x + n <= end) {
        const uint32_t b = x / 2;
        const uint8_t hi = code >> 4;
        const uint8_t lo = code & 0x0F;
        if ((x & 1) == 0) {
          Fill16(row + b, code);
          if (n & 1) row[b + n / 2] = static_cast<uint8_t>(hi << 4);
        } else {
          row[b] |= hi;
          Fill16(row + b + 1, static_cast<uint8_t>((lo << 4) | hi));
          if ((n & 1) == 0) row[b + n / 2] = static_cast<uint8_t>(lo << 4);
        }
        x += n;
        continue;
      }
      const uint32_t cut = end - x < n ? end - x : n;
      if (cut != 0) PutRun(row, x, cut, code);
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
      const uint32_t target = end - x < dx ? end : x + dx;
      if (dy == 0) {
        ClearUpTo(target / 2 + 1);  // the byte of the new column included
        x = target;
        continue;
      }
      ClearUpTo(stride);
      state->startColumn = static_cast<int32_t>(target);
      state->rowsToSkip = dy - 1;
      return;
    }
    // Absolute run of `code` pixels, two a byte; the bytes of pixels past
    // the row's end are not taken.
    const uint32_t m = end - x < code ? end - x : code;
    if ((x & 1) == 0) {
      const uint32_t bytes = (m + 1) / 2;
      if (bytes <= 16 && x / 2 < fastLimit) {
        in.CopyUpTo16(row + x / 2, bytes);
      } else {
        in.Copy(row + x / 2, bytes);
      }
      if (m & 1) row[(x + m - 1) / 2] &= 0xF0;
    } else {
      for (uint32_t i = 0; i < m; i += 2) {
        const uint8_t b = in.Byte();
        PutPixel(row, x + i, b >> 4);
        if (i + 1 < m) PutPixel(row, x + i + 1, b & 0x0F);
      }
    }
    x += m;
    in.DropPad();  // the pad that keeps codes on even offsets
  }
  ClearUpTo(stride);
}

}  // namespace bmpf
