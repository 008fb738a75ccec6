// The row reader: reads the rows of one load in stored order, decodes them,
// and hands each to the kernel's row callback.
#pragma once

#include <stdint.h>

#include "bmpfilter.h"
#include "read/read_ahead.h"

namespace bmpf {

// Reads and delivers the rows. The file stands at the first byte of the
// pixel data; the AND mask of an icon or cursor image follows the colour
// rows. Returns 1 when every row was delivered, -1 when the buffers
// cannot be had, or the value with which the row callback stopped the load.
int32_t ReadRows(const LoadRequest* request, int32_t file, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                 uint32_t compression, bool is565, bool iconImage);

// Reads the AND mask of an icon or cursor image from the stream and hands it
// to the kernel's mask receiver. Returns its answer, -13 without one, -1
// when the mask bitmap cannot be had.
int32_t LoadIconMask(ReadAheadStream* stream, BitmapRecord* image);

}  // namespace bmpf
