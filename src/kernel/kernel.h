// The module's view of the imaging kernel: its operations and records.
#pragma once

#include "bmpfilter.h"
#include "bmpfilter_kernel.h"

namespace bmpf {

// Bytes of one stored row: width pixels at the depth, padded to 4 bytes.
// Unsigned 32-bit arithmetic, so an absurd size wraps instead of overflowing.
inline uint32_t PaddedRowBytes(uint32_t width, uint32_t bitsPerPixel) {
  return ((width * bitsPerPixel + 31u) >> 3) & ~3u;
}

}  // namespace bmpf
