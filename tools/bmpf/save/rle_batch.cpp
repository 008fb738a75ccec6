#include "save/rle_batch.h"

#include <system_error>
#include <thread>

namespace bmpf_tool {

RleBatch::RleBatch(int32_t bits, uint32_t width, int threads)
    : width_(width), threads_(threads > 1 ? threads : 1), encoders_(threads_, RleRowEncoder(bits)) {}

uint8_t* RleBatch::AddRow() {
  // At least a byte, so that a row of width 0 has an address too.
  const size_t needed = size_t{rows_ + 1} * width_ + 1;
  if (indices_.size() < needed) indices_.resize(needed);
  return indices_.data() + size_t{rows_++} * width_;
}

void RleBatch::EncodeRows(size_t piece, uint32_t first, uint32_t end) {
  std::vector<uint8_t>& out = pieces_[piece];
  out.clear();
  for (uint32_t r = first; r < end; ++r) encoders_[piece].Encode(indices_.data() + size_t{r} * width_, width_, &out);
}

void RleBatch::Encode() {
  const uint64_t pixels = uint64_t{rows_} * width_;
  uint64_t n = pixels / kPixelsPerThread;
  if (n > static_cast<uint64_t>(threads_)) n = static_cast<uint64_t>(threads_);
  if (n > rows_) n = rows_;
  const size_t count = n > 1 ? static_cast<size_t>(n) : 1;
  pieces_.resize(count);
  std::vector<std::thread> helpers;
  size_t started = 1;
  for (size_t k = 1; k < count; ++k) {
    try {
      helpers.emplace_back(&RleBatch::EncodeRows, this, k, rows_ * k / count, rows_ * (k + 1) / count);
      started = k + 1;
    } catch (const std::system_error&) {
      break;  // no more threads: this one packs the rest
    }
  }
  // This thread packs the first piece, and the pieces no thread was started for.
  EncodeRows(0, 0, static_cast<uint32_t>(rows_ * 1 / count));
  for (size_t k = started; k < count; ++k) EncodeRows(k, rows_ * k / count, rows_ * (k + 1) / count);
  for (std::thread& t : helpers) t.join();
  rows_ = 0;
}

}  // namespace bmpf_tool
