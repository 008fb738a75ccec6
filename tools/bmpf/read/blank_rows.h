// Rows a file lacks made blank in the bitmap the module loaded from it. The
// module's row reader hands over rows past the file's end with whatever its
// row buffer last held; bmpf says such rows are loaded blank, and this makes
// them so.
#pragma once

#include "imgkernel_host.h"
#include "read/missing_rows.h"

namespace bmpf_tool {

// Sets every byte of the rows `check` says are missing to 0 in *bitmap (a
// whole load, at the file's depth): palette index 0, or black. The missing
// rows are the last stored ones, the top of a bottom-up picture. A row the
// file holds only part of (or run-length data ends inside) counts as missing
// and is blank as a whole. Of an icon page, the mask rows the file lacks
// (all of them when colour rows are missing) are 0 as well: opaque, so that
// the colour rows the file holds show as they are.
void BlankMissingRows(const RowCheck& check, BitmapRecord* bitmap);

}  // namespace bmpf_tool
