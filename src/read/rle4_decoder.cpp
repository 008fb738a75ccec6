// DecodeRowRle4: 4-bit run-length data to one row of two pixels a byte.
#include <string.h>

#include "read/rle_packets.h"

namespace bmpf {
namespace {

// Stores pixel p (0 to 15) at column x: an even column sets the whole byte
// to the pixel in its high half, an odd one adds it into the low half.
inline void PutPixel(uint8_t* row, uint32_t x, uint8_t p) {
  if (x & 1) {
    row[x / 2] |= p;
  } else {
    row[x / 2] = static_cast<uint8_t>(p << 4);
  }
}

// n pixels alternating the high and the low half of v, from column x.
void PutRun(uint8_t* row, uint32_t x, uint32_t n, uint8_t v) {
  const uint8_t hi = v >> 4;
  const uint8_t lo = v & 0x0F;
  uint32_t i = 0;
  if (x & 1) {  // the run starts in a low half: later bytes hold lo, hi
    PutPixel(row, x, hi);
    ++i;
    const uint8_t swapped = static_cast<uint8_t>((lo << 4) | hi);
    const uint32_t whole = (n - i) / 2;
    FillBytes(row + (x + i) / 2, swapped, whole);
    i += 2 * whole;
    if (i < n) PutPixel(row, x + i, lo);
    return;
  }
  const uint32_t whole = n / 2;
  FillBytes(row + x / 2, v, whole);
  i = 2 * whole;
  if (i < n) PutPixel(row, x + i, hi);
}

// The row being decoded and its column x (in pixels), where the next packet
// stores. Pixels at or past column 2 x stride store nothing, so x is held
// there.
//
// The row is not cleared first: packets store from left to right, and every
// byte that none stores is cleared when it is passed over, the byte of an
// odd start column included (its pixel is added into its low half). Runs
// and short absolute runs are stored 16 bytes at a time where the row
// buffer has room. Up to 16 bytes past such a run hold what the moves left
// until the next packet stores there or they are cleared as passed over,
// except that a run ending in a high half leaves its low half 0 for the
// next pixel to be added into.
class Rle4Row {
 public:
  Rle4Row(uint8_t* row, uint32_t stride, uint32_t capacity, uint32_t start)
      : row_(row),
        stride_(stride),
        end_(2 * stride),
        fastLimit_(capacity >= 17 ? capacity - 16 : 0),
        roomy_(capacity >= 20 && capacity - 20 >= stride),
        x_(start < end_ ? start : end_) {
    memset(row_, 0, x_ / 2 + 1 < stride_ ? x_ / 2 + 1 : stride_);
  }

  uint32_t Column() const { return x_; }

  // Encoded runs, the bulk of a screenshot's data, taken straight from the
  // buffer while they end within the row. Returns at the first other
  // packet, or at a run that passes the row's end; the general path goes on
  // from there.
  void ShortPackets(StreamCursor& in) {
    if (!roomy_) return;
    const uint32_t pairs = in.Ready() / 2;
    if (pairs == 0) return;
    const uint8_t* const first = in.Next();
    const uint8_t* const stop = RunsInRow(first, first + 2 * pairs);
    in.Advance(static_cast<uint32_t>(stop - first));
  }

  // The runs from p until `end`, or until the first other packet or run
  // that passes the row's end, where it returns. A run from a high half
  // stores v itself in every byte; one from a low half keeps the high half
  // of its first byte and stores v with its halves swapped, which is v's
  // byte pattern turned by 4 bits. A run stores 4 bytes, and when it takes
  // more, 16 at a time from the fifth until its last one; a run that ends
  // in a high half leaves its pattern in that byte's low half for the next
  // run to store over, and the pattern in `last`.
  const uint8_t* RunsInRow(const uint8_t* p, const uint8_t* const end) {
    uint8_t* const row = row_;
    uint8_t* const rowEnd = row + stride_;
    uint8_t* q = row + x_ / 2;
    uint32_t lowHalf = x_ & 1;
    uint32_t last = *q;
    for (; p < end; p += 2) {
      const uint32_t n = p[0];
      const uint32_t halves = lowHalf + n;  // from q's high half to the run's end
      if (n == 0 || halves > 2 * static_cast<uint32_t>(rowEnd - q)) break;
      const uint32_t pattern = p[1] * 0x01010101u;
      uint32_t stored;
      if (!lowHalf) {
        stored = pattern;
        Put4(q, pattern);
      } else {
        stored = (pattern << 4) | (pattern >> 28);
        Put4(q, (stored & ~0xF0u) | (last & 0xF0u));
      }
      if (halves > 8) {
        uint8_t* const past = q + (halves + 1) / 2;
        uint8_t* at = q + 4;
        do {
          Put16(at, stored);
          at += 16;
        } while (at < past);
      }
      q += halves / 2;
      lowHalf = halves & 1;
      last = stored;
    }
    if (lowHalf) *q &= 0xF0;
    x_ = 2 * static_cast<uint32_t>(q - row) + lowHalf;
    return p;
  }

  // An encoded run: n pixels of the halves of v in turn, high first, cut at
  // the row's end.
  void Run(uint32_t n, uint8_t v) {
    const uint32_t cut = Fit(n);
    if (cut != 0) PutRun(row_, x_, cut, v);
    x_ += cut;
  }

  // An absolute run of c pixels from the stream, two a byte; the bytes of
  // pixels past the row's end are not taken.
  void Absolute(StreamCursor& in, uint32_t c) {
    const uint32_t m = Fit(c);
    if ((x_ & 1) == 0) {
      const uint32_t bytes = (m + 1) / 2;
      if (bytes <= 16 && x_ / 2 < fastLimit_) {
        in.CopyUpTo16(row_ + x_ / 2, bytes);
      } else {
        in.Copy(row_ + x_ / 2, bytes);
      }
      if (m & 1) row_[(x_ + m - 1) / 2] &= 0xF0;
    } else {
      for (uint32_t i = 0; i < m; i += 2) {
        const uint8_t b = in.Byte();
        PutPixel(row_, x_ + i, b >> 4);
        if (i + 1 < m) PutPixel(row_, x_ + i + 1, b & 0x0F);
      }
    }
    x_ += m;
  }

  // A delta: dx columns to the right, cleared, the byte of the new column
  // included.
  void Skip(uint32_t dx) {
    const uint32_t target = x_ + Fit(dx);
    ClearUpTo(target / 2 + 1);
    x_ = target;
  }

  // The row is done: the rest of it is cleared.
  void Finish() { ClearUpTo(stride_); }

 private:
  // n pixels cut at the row's end.
  uint32_t Fit(uint32_t n) const { return end_ - x_ < n ? end_ - x_ : n; }

  // Clears the bytes from the one after x's to `upTo` (byte columns), and
  // the 17 a move may have left.
  void ClearUpTo(uint32_t upTo) {
    const uint32_t from = (x_ + 1) / 2;
    if (upTo < x_ / 2 + 17) upTo = x_ / 2 + 17;
    if (upTo > stride_) upTo = stride_;
    if (upTo > from) memset(row_ + from, 0, upTo - from);
  }

  uint8_t* const row_;
  const uint32_t stride_;
  const uint32_t end_;        // the first column past the row
  const uint32_t fastLimit_;  // byte columns below it: room for 17 bytes in the row buffer
  const bool roomy_;          // room for 20 bytes from every byte column of the row (the usual case)
  uint32_t x_;
};

}  // namespace

void DecodeRowRle4(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  DecodeRleRow<Rle4Row>(stream, state, row, stride, capacity);
}

}  // namespace bmpf
