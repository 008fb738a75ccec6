// The read-ahead stream of one load: the pixel data, and for an icon or
// cursor the AND mask after it, read as one run of bytes through a buffer
// that the row reader takes. The RLE8 and RLE4 decoders and the mask loader
// all take their bytes from it, each going on where the one before stopped.
#pragma once

#include <stdint.h>

#include "read/short_moves.h"

namespace bmpf {

struct ReadAheadStream {
  int32_t file = -1;
  uint8_t* buffer = nullptr;  // null: no buffer could be had
  uint32_t size = 0;          // bytes of the buffer
  uint32_t fill = 0;          // bytes the last fill delivered
  uint32_t position = 0;      // index of the next byte to take
  uint32_t offset = 0;        // bytes taken since the first byte of the pixel data
};

// Sets the counters so that the first byte taken fills the buffer with
// `size` bytes.
inline void StartReadAhead(ReadAheadStream* s, int32_t file, uint8_t* buffer, uint32_t size) {
  s->file = file;
  s->buffer = buffer;
  s->size = buffer ? size : 0;
  s->fill = size;
  s->position = size + 1;
  s->offset = 0;
}

// Refills the buffer with as many bytes as the previous fill delivered and
// stores what came; a failed read counts as nothing delivered.
uint32_t RefillReadAhead(ReadAheadStream* s);

// For the cursor below: fills the spent buffer and takes its first byte, or
// 0 when the fill delivered nothing. A free function, so that the cursor's
// address never escapes and its counters stay in registers.
uint8_t RefillAndTakeByte(ReadAheadStream* s);

// Copies n bytes of the stream to dst. When the stream ends first, the
// bytes of dst it did not get to keep what they held. Returns bytes copied.
uint32_t FetchBlock(ReadAheadStream* s, uint8_t* dst, uint32_t n);

// A cursor over the stream for the decoders' inner loops: keeps the
// counters in locals while it lives (row stores cannot alias them) and
// writes them back when it goes.
class StreamCursor {
 public:
  explicit StreamCursor(ReadAheadStream* s)
      : s_(s),
        buffer_(s->buffer),
        position_(s->position),
        fill_(s->fill),
        base_(s->offset - s->position),
        size_(s->size) {}
  ~StreamCursor() {
    s_->position = position_;
    s_->fill = fill_;
    s_->offset = base_ + position_;
  }
  StreamCursor(const StreamCursor&) = delete;
  StreamCursor& operator=(const StreamCursor&) = delete;

  // One byte; 0 once the file has run out.
  uint8_t Byte() {
    if (position_ < fill_) return buffer_[position_++];
    const uint32_t taken = base_ + position_ + 1;  // the offset once this byte is taken
    s_->position = position_;
    s_->fill = fill_;
    const uint8_t b = RefillAndTakeByte(s_);
    position_ = s_->position;
    fill_ = s_->fill;
    base_ = taken - position_;
    return b;
  }

  // Two bytes, as two calls of Byte: one test when both are in the buffer.
  void Pair(uint8_t* a, uint8_t* b) {
    if (position_ + 2 <= fill_) {
      *a = buffer_[position_];
      *b = buffer_[position_ + 1];
      position_ += 2;
      return;
    }
    *a = Byte();
    *b = Byte();
  }

  // Copies n bytes to dst as n calls of Byte would (0 after the end).
  void Copy(uint8_t* dst, uint32_t n) {
    while (n > 0) {
      if (position_ >= fill_) {
        *dst++ = Byte();
        --n;
        continue;
      }
      const uint32_t ready = fill_ - position_;
      const uint32_t take = ready < n ? ready : n;
      CopyBytes(dst, buffer_ + position_, take);
      position_ += take;
      dst += take;
      n -= take;
    }
  }

  // Copies n bytes (at most 16) as Copy does, by one 16-byte move when the
  // n bytes are in the buffer and 16 bytes lie within it: the bytes of dst
  // past n then hold whatever followed them.
  void CopyUpTo16(uint8_t* dst, uint32_t n) {
    if (position_ + 16 <= size_ && position_ + n <= fill_) {
      Move16(dst, buffer_ + position_);
      position_ += n;
      return;
    }
    Copy(dst, n);
  }

  // For a caller that takes many bytes at once: the bytes ready in the
  // buffer (Ready of them from Next on), of which Advance takes n.
  const uint8_t* Next() const { return buffer_ + position_; }
  uint32_t Ready() const { return position_ < fill_ ? fill_ - position_ : 0; }
  void Advance(uint32_t n) { position_ += n; }

  // 1 when the stream offset of the next byte is odd.
  uint32_t NextIsOdd() const { return (base_ + position_) & 1; }

  // Takes and drops one byte when the offset is odd (the pad after an
  // absolute run).
  void DropPad() {
    const uint32_t odd = NextIsOdd();
    if (position_ + odd <= fill_) {
      position_ += odd;
    } else {
      Byte();
    }
  }

 private:
  ReadAheadStream* s_;
  const uint8_t* buffer_;
  uint32_t position_;
  uint32_t fill_;
  uint32_t base_;  // the stream offset less the position, counted modulo 2^32
  uint32_t size_;
};

}  // namespace bmpf
