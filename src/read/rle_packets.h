// The packet loop of both run-length decoders: one row of packets, taken
// from the stream and stored by a row of the decoder's own pixel layout.
#pragma once

#include <string.h>

#include "read/rle.h"

namespace bmpf {

// Decodes one row. Row is the decoder's row (Rle8Row, Rle4Row): built on
// the row buffer with the start column, it stores encoded runs (Run),
// absolute runs (Absolute) and deltas within the row (Skip), and clears
// what is left when the row is done (Finish). Before each packet it may
// take a stretch of short packets by a fast path of its own (ShortPackets).
template <class Row>
void DecodeRleRow(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  if (TakeBlankRow(state)) {
    memset(row, 0, stride);
    return;
  }
  Row out(row, stride, capacity, static_cast<uint32_t>(state->startColumn));
  state->startColumn = 0;
  StreamCursor in(stream);
  for (;;) {
    out.ShortPackets(in);
    uint8_t n, code;
    in.Pair(&n, &code);
    if (n != kRleEscape) {
      out.Run(n, code);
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
      out.Skip(dx);
      if (dy == 0) continue;
      // Decoding resumes dy rows below, at this column.
      state->startColumn = static_cast<int32_t>(out.Column());
      state->rowsToSkip = dy - 1;
      break;
    }
    out.Absolute(in, code);
    in.DropPad();
  }
  out.Finish();
}

}  // namespace bmpf
