// A batch of rows of palette indices packed by RleRowEncoder on several
// threads: the rows are cut into runs of consecutive rows, one a thread,
// whose packets then follow each other in row order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "save/rle_rows.h"

namespace bmpf_tool {

class RleBatch {
 public:
  // A thread gets at least this many pixels: fewer are not worth its start.
  static constexpr uint64_t kPixelsPerThread = 64 * 1024;

  // Rows of `width` pixels at bitsPerPixel 4 or 8, at most `threads` at once.
  RleBatch(int32_t bitsPerPixel, uint32_t width, int threads);

  // Room for the next row's indices, one a byte; the batch then holds it.
  uint8_t* AddRow();
  uint32_t Rows() const { return rows_; }
  // Packs the rows held (with their end-of-line codes) and forgets them.
  void Encode();
  // The packets of Encode, in row order: Piece(0), Piece(1), ...
  size_t Pieces() const { return pieces_.size(); }
  const std::vector<uint8_t>& Piece(size_t k) const { return pieces_[k]; }

 private:
  void EncodeRows(size_t piece, uint32_t first, uint32_t end);

  const uint32_t width_;
  const int threads_;
  uint32_t rows_ = 0;
  std::vector<uint8_t> indices_;
  std::vector<RleRowEncoder> encoders_;
  std::vector<std::vector<uint8_t>> pieces_;
};

}  // namespace bmpf_tool
