// Run-length coded rows, RLE8 and RLE4: the codes of the packets, what the
// decoders carry from one row to the next, and the two row decoders.
//
// A packet starts with a count byte n. n >= 1: an encoded run of n pixels
// made of the byte after it. n = 0: an escape, and the code byte after it
// says which: end of line, end of bitmap, a delta (dx, dy follow), or, from
// 3 on, an absolute run of that many pixels, followed by a pad byte that
// keeps the next packet on an even offset of the stream.
#pragma once

#include <stdint.h>

#include "read/read_ahead.h"

namespace bmpf {

// The count of an escape, and the codes that follow it.
constexpr uint8_t kRleEscape = 0;
constexpr uint8_t kRleEndOfLine = 0;
constexpr uint8_t kRleEndOfBitmap = 1;
constexpr uint8_t kRleDelta = 2;
constexpr uint8_t kRleShortestAbsolute = 3;  // codes from this one on: absolute runs of that many pixels

// What the decoders carry from one row to the next.
struct RleState {
  int32_t endReached = 0;   // after end of bitmap every row is blank
  int32_t startColumn = 0;  // where the next row starts (set by a delta across rows)
  int32_t rowsToSkip = 0;   // rows still to come out blank before decoding resumes
};

// Blank rows left by an end of bitmap or a delta across rows. True when the
// row comes out blank, taking one of the rows still to skip.
inline bool TakeBlankRow(RleState* state) {
  if (state->endReached) return true;
  if (state->rowsToSkip > 0) {
    --state->rowsToSkip;
    return true;
  }
  return false;
}

// Decodes one RLE8 row into `row` (stride bytes). `capacity` is the size of
// the row buffer, at least stride; short runs are stored 16 bytes at a time
// where it has room, and bytes past stride are left as they come.
void DecodeRowRle8(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity);

// Decodes one RLE4 row into `row` (stride bytes, two pixels a byte), with
// `capacity` as for DecodeRowRle8.
void DecodeRowRle4(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity);

}  // namespace bmpf
