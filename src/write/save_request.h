// The save request's callbacks, and the rows they hand out, as the save
// driver and the icon writer use them.
#pragma once

#include <stdint.h>

#include "bmpfilter.h"

namespace bmpf {

// What the kernel's start callback hands back, held from the start callback
// to the end callback. Cleared before the start so that the end callback
// never sees stale values.
struct SaveSession {
  SaveRequest* request;
  BitmapRecord* outBitmap;
  uint8_t* rowBuffer;
  uint8_t* paletteBlock;
};

// The source rows in the order that puts the image's bottom row first in the
// file: stored rows upwards when row 0 is the bottom row, else downwards.
struct RowCursor {
  int32_t first;
  int32_t step;
  int32_t stop;

  explicit RowCursor(const BitmapRecord* source);
  // True while `row` has not passed the stop row. A negative height gives
  // no rows at all.
  bool Covers(int32_t row) const { return step > 0 ? row < stop : row > stop; }
};

// Calls saveStartCallback; its result (1 or more: go on).
int32_t StartSave(SaveRequest* request, SaveSession* session);

// Calls saveEndCallback with the addresses of what the start handed back.
void EndSave(SaveSession* session);

// Has saveRowCallback put one source row into the row buffer; its result.
int32_t FetchRow(SaveSession* session, int32_t row);

// The colour rows of an icon or cursor image, then its mask rows inverted
// into AND-mask bits, both bottom row first. 1, the row callback's stop value,
// or -5 for a short write.
int32_t WriteIconRows(int32_t file, SaveSession* session, BitmapRecord* mask);

}  // namespace bmpf
