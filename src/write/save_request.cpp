// The row order of a save.
#include "write/save_request.h"

namespace bmpf {

RowCursor::RowCursor(const BitmapRecord* source) {
  if (source->rowOrder == BMPF_ROWS_BOTTOM_FIRST) {
    first = 0;
    step = 1;
    stop = source->height;
  } else {
    first = source->height - 1;
    step = -1;
    stop = -1;
  }
}

}  // namespace bmpf
