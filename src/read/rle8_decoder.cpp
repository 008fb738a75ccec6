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
// last packet) is cleared when it is passed over. Wherever the row buffer
// has room, 16 bytes may be stored at once; the bytes past a short run or
// absolute run hold what the 16-byte move left until the next packet stores
// there, or until they are cleared as passed over, and bytes past the row's
// end hold whatever was stored there.
class Rle8Row {
 public:
  Rle8Row(uint8_t* row, uint32_t stride, uint32_t capacity, uint32_t start)
      : row_(row),
        stride_(stride),
        capacity_(capacity),
        fastLimit_(capacity >= 16 ? capacity - 15 : 0),
        roomy_(fastLimit_ >= stride),
        x_(start < stride ? start : stride) {
    if (x_ != 0) memset(row_, 0, x_);  // most rows start at 0: no call for nothing
  }

  uint32_t Column() const { return x_; }

  // Short packets, the bulk of a photograph's data, taken straight from the
  // buffer: encoded runs of 1 to 16 bytes, and between them absolute runs
  // with their pad. Returns at the first other packet, or where the buffer
  // or the room in the row buffer runs short; the general path goes on
  // from there.
  //
  // The runs are taken in batches of as many packets as the buffer holds
  // and as the row buffer has room for a 16-byte store after each, so that
  // they cost no bounds test. The room counted is the row buffer's, not the
  // row's: the row reader's holds four bytes a pixel, so an 8-bit row is a
  // quarter of it and a batch or two cover the row, where batches bounded
  // by the row's end would shrink with the room left and a row would take
  // dozens (and its last 16 bytes would go packet by packet through the
  // general path). Runs past the row's end store into the spare room and
  // the column is held at the end, as the general path holds it.
  void ShortPackets(StreamCursor& in) {
    const uint32_t inBuffer = in.Ready();
    if (inBuffer < 2) return;
    const uint8_t* const first = in.Next();
    const uint8_t* const bufferEnd = first + inBuffer;
    const uint32_t firstOdd = in.NextIsOdd();
    const uint8_t* p = first;
    uint8_t* dst = row_ + x_;
    uint8_t* const rowEnd = row_ + stride_;
    uint8_t* const roomEnd = row_ + capacity_;
    for (;;) {
      const uint32_t fit = static_cast<uint32_t>(roomEnd - dst) / 16;
      const uint32_t ready = static_cast<uint32_t>(bufferEnd - p) / 2;
      const uint32_t count = fit < ready ? fit : ready;
      if (count == 0) break;
      const uint8_t* const end = p + 2 * count;
      // Two packets a turn while two are left, so that the loop's own test
      // is paid once for both; then the batch's odd last packet.
      while (p + 2 < end && StoreShortRun(dst, p)) {
        if (!StoreShortRun(dst, p + 2)) {
          p += 2;
          break;
        }
        p += 4;
      }
      if (p + 2 == end && StoreShortRun(dst, p)) p += 2;
      if (p == end) continue;  // the batch is done: the next is counted afresh
      // An absolute run (the more common in photographs) or a long run ends
      // the batch: the room it takes is counted afresh too.
      if (StoreAbsolute(dst, p, bufferEnd, rowEnd, roomEnd)) {
        p += (firstOdd + static_cast<uint32_t>(p - first)) & 1;  // the pad
        continue;
      }
      if (!StoreLongRun(dst, p, rowEnd)) break;
    }
    in.Advance(static_cast<uint32_t>(p - first));
    x_ = dst < rowEnd ? static_cast<uint32_t>(dst - row_) : stride_;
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
  // The encoded run of 1 to 16 bytes at packet, stored at dst and passed
  // over; false for any other packet. A run of 1 to 4, most of a
  // photograph's, is one word (the n - 1 test also turns away the escape,
  // n = 0); a longer one four.
  static bool StoreShortRun(uint8_t*& dst, const uint8_t* packet) {
    const uint32_t n = packet[0];
    const uint32_t pattern = packet[1] * 0x01010101u;
    if (n - 1 < 4) {
      Put4(dst, pattern);
    } else if (n - 1 < 16) {
      Put16(dst, pattern);
    } else {
      return false;
    }
    dst += n;
    return true;
  }

  // The encoded run of 17 or more bytes at p (the flat stretches of a
  // screenshot), stored at dst and passed over where it ends within the row;
  // false for any other packet, or a run past the row's end, which the
  // general path cuts.
  static bool StoreLongRun(uint8_t*& dst, const uint8_t*& p, const uint8_t* rowEnd) {
    const uint32_t n = p[0];
    if (n <= 16 || rowEnd - dst < static_cast<int32_t>(n)) return false;  // past the end: negative
    memset(dst, p[1], n);
    dst += n;
    p += 2;
    return true;
  }

  // The absolute run at p, stored at dst and passed over up to its pad,
  // where the buffer holds the packet and 15 bytes more (the last 16-byte
  // move may read that far past it) and the run ends within the row (bytes
  // of one past the row's end are read as codes); false for any other
  // packet, or where it does not fit. A run of 3 to 16 bytes is one 16-byte
  // move, for which the caller's batch, stopped short of its end, left room
  // in the row buffer; a longer one is moved 16 bytes at a time where the
  // row buffer has room for the last move, which costs less than a call of
  // memcpy for the few dozen bytes such runs mostly hold.
  static bool StoreAbsolute(uint8_t*& dst, const uint8_t*& p, const uint8_t* bufferEnd, const uint8_t* rowEnd,
                            const uint8_t* roomEnd) {
    if (p[0] != kRleEscape) return false;
    const int32_t c = p[1];
    if (c < kRleShortestAbsolute || bufferEnd - p < c + 17 || rowEnd - dst < c) return false;
    if (c <= 16) {
      Move16(dst, p + 2);
    } else {
      if (roomEnd - dst < c + 15) return false;
      for (int32_t i = 0; i < c; i += 16) Move16(dst + i, p + 2 + i);
    }
    dst += c;
    p += 2 + c;
    return true;
  }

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
  const uint32_t capacity_;   // bytes of the row buffer, at least stride_
  const uint32_t fastLimit_;  // x below it: room for 16 bytes in the row buffer
  const bool roomy_;          // every column of the row lies below fastLimit_ (the usual case)
  uint32_t x_;
};

}  // namespace

void DecodeRowRle8(ReadAheadStream* stream, RleState* state, uint8_t* row, uint32_t stride, uint32_t capacity) {
  DecodeRleRow<Rle8Row>(stream, state, row, stride, capacity);
}

}  // namespace bmpf
