// DecodeRowRle8: 8-bit run-length data to one row of one pixel a byte.
#include <string.h>

#include "read/rle_packets.h"

namespace bmpf {
namespace {

// The row being decoded and its column x, where the next packet stores.
// Columns at or past the row's end store nothing, so x is held at the end.
//
// The row is not cleared first: packets store from left to right, and every
// column that none stores (before the start, skipped by a delta, after the
// last packet) is cleared when it is passed over. Below fastLimit_ 16 bytes
// may be stored at once; the bytes past a short run or absolute run hold
// what the 16-byte move left until the next packet stores there, or until
// they are cleared as passed over.
class Rle8Row {
 public:
  Rle8Row(uint8_t* row, uint32_t stride, uint32_t capacity, uint32_t start)
      : row_(row),
        stride_(stride),
        fastLimit_(capacity >= 16 ? capacity - 15 : 0),
        roomy_(fastLimit_ >= stride),
        x_(start < stride ? start : stride) {
    memset(row_, 0, x_);
  }

  uint32_t Column() const { return x_; }

  // Short packets, the bulk of a photograph's data, taken straight from the
  // buffer: encoded runs of 1 to 16 bytes in batches of as many as the
  // buffer holds and as leave room in the row for a 16-byte fill after
  // each, so that they cost no bounds test; and between batches absolute
  // runs of 3 to 16 bytes, with their pad, where the buffer holds them.
  // Returns at the first other packet, or where the buffer or the row runs
  // short; the general path goes on from there.
  void ShortPackets(StreamCursor& in) {
    const uint32_t inBuffer = in.Ready();
    if (inBuffer < 2) return;
    const uint8_t* const first = in.Next();
    const uint8_t* const bufferEnd = first + inBuffer;
    const uint32_t firstOdd = in.NextIsOdd();
    const uint8_t* p = first;
    uint8_t* dst = row_ + x_;
    uint8_t* const rowEnd = row_ + stride_;
    for (;;) {
      const uint32_t fit = static_cast<uint32_t>(rowEnd - dst) / 16;
      const uint32_t ready = static_cast<uint32_t>(bufferEnd - p) / 2;
      const uint8_t* const end = p + 2 * (fit < ready ? fit : ready);
      for (; p < end; p += 2) {
        const uint32_t n = p[0];
        const uint32_t pattern = p[1] * 0x01010101u;
        if (n - 1 < 4) {  // the runs of 1 to 4 that make up most photographs
          Put4(dst, pattern);
        } else if (n - 1 < 16) {
          Put16(dst, pattern);
        } else {
          break;
        }
        dst += n;
      }
      // An absolute run of 3 to 16 bytes: the batch left room in the row
      // for a 16-byte move at dst, and the buffer must hold the packet with
      // its pad (19 bytes at most).
      if (p == end || p[0] != 0 || p[1] - 3u > 13u || bufferEnd - p < 19) break;
      const uint32_t c = p[1];
      Move16(dst, p + 2);
      dst += c;
      p += 2 + c;
      p += (firstOdd + static_cast<uint32_t>(p - first)) & 1;  // the pad
    }
    in.Advance(static_cast<uint32_t>(p - first));
    x_ = static_cast<uint32_t>(dst - row_);
  }

  // An encoded run: n copies of v.
  void Run(uint32_t n, uint8_t v) {
    if (roomy_ && n <= 16 && x_ + n <= stride_) {
      Fill16(row_ + x_, v);
      x_ += n;
      return;
    }
    const uint32_t cut = Fit(n);
    if (n <= 16 && x_ < fastLimit_) {
      Fill16(row_ + x_, v);
    } else {
      FillBytes(row_ + x_, v, cut);
    }
    x_ += cut;
  }

  // An absolute run of c bytes from the stream; those past the row's end are
  // not taken (they are read as codes).
  void Absolute(StreamCursor& in, uint32_t c) {
    const uint32_t k = Fit(c);
    if (k <= 16 && x_ < fastLimit_) {
      in.CopyUpTo16(row_ + x_, k);
    } else {
      in.Copy(row_ + x_, k);
    }
    x_ += k;
  }

  // A delta: dx columns to the right, cleared.
  void Skip(uint32_t dx) {
    const uint32_t target = x_ + Fit(dx);
    ClearUpTo(target);
    x_ = target;
  }

  // The row is done: the rest of it is cleared.
  void Finish() { ClearUpTo(stride_); }

 private:
  // n cut at the row's end.
  uint32_t Fit(uint32_t n) const { return stride_ - x_ < n ? stride_ - x_ : n; }

  // Clears from x to end, and the 16 bytes a move may have left.
  void ClearUpTo(uint32_t end) {
    if (end < x_ + 16) end = x_ + 16;
    if (end > stride_) end = stride_;
    if (end > x_) memset(row_ + x_, 0, end - x_);
  }

  uint8_t* const row_;
  const uint32_t stride_;
  const uint32_t fastLimit_;  // x below it: room for 16 bytes in the row buffer
  const bool roomy_;          // every column of the row lies below fastLimit_ (the usual case)
  uint32_t x_;
};

}  // namespace

void DecodeRowRle8(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  DecodeRleRow<Rle8Row>(stream, state, row, stride, capacity);
}

}  // namespace bmpf
