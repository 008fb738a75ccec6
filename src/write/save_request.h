// The order in which a save fetches the source rows. The save callbacks
// themselves are held by SaveSession (kernel/guards.h).
#pragma once

#include <stdint.h>

#include "bmpfilter.h"

namespace bmpf {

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

}  // namespace bmpf
