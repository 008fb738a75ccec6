// The rows of an opaque 8-bit RGB PNG, not interlaced, decoded from its
// whole image data at once: the image data chunks joined, inflated in one
// call (libdeflate, about 1.7x zlib's speed on photographs), unfiltered and
// turned to blue, green, red.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

namespace bmpf_tool {

// Reads `n` bytes at `offset` of a PNG stream; false where it ends first.
using StreamReader = std::function<bool(uint64_t offset, uint8_t* out, size_t n)>;

// The unfiltered rows, red first, each after its filter byte.
struct WholeRgbRows {
  std::unique_ptr<uint8_t[]> bytes;  // left unset until inflated: every byte is written
  size_t rowBytes = 0;               // of one row, without its filter byte
  // Writes row y (top first) to `out` as blue, green, red.
  void CopyBgr(uint32_t y, uint8_t* out) const;
};

// Inflates and unfilters the image data of the PNG that `read` reads,
// `width` x `height` 8-bit RGB, into *rows, checking every chunk from the
// image data to IEND (checksums, order). "" or why not, in the words of
// PngWords' reasons. The joined compressed data is given back before *rows
// is handed on, so that the two and the bitmap are never held together.
std::string InflateWholeRgbRows(const StreamReader& read, uint32_t width, uint32_t height, WholeRgbRows* rows);

}  // namespace bmpf_tool
