// The module's view of the imaging kernel: its operations and records.
#pragma once

#include "bmpfilter.h"
#include "bmpfilter_kernel.h"

namespace bmpf {

// Bytes of one stored row, in files and in the kernel's bitmaps: width
// pixels at the depth, padded to 4 bytes. Counted in 64 bits, so that no
// width a 32-bit record can hold makes the bit count wrap; callers with
// absurd sizes get the low 32 bits.
inline uint32_t RowBytes(uint32_t width, uint32_t bitsPerPixel) {
  return static_cast<uint32_t>(((static_cast<uint64_t>(width) * bitsPerPixel + 31u) >> 5) << 2);
}

// The save callbacks' palette block holds its 4-byte entries from this byte.
constexpr unsigned kPaletteBlockEntriesAt = 8;

}  // namespace bmpf
