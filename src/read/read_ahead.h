// The read-ahead stream of one load: the pixel data, and for an icon or
// cursor the AND mask after it, read as one run of bytes through a buffer
// that the row reader takes. The RLE8 and RLE4 decoders and the mask loader
// all take their bytes from it, each going on where the one before stopped.
#pragma once

#include <stdint.h>
#include <string.h>

namespace bmpf {

struct ReadAheadStream {
  int32_t file = -1;
  uint8_t* buffer = nullptr;  // null: no buffer could be had
  uint32_t fill = 0;          // bytes the last fill delivered
  uint32_t position = 0;      // index of the next byte to take
  uint32_t offset = 0;        // bytes taken since the first byte of the pixel data
};

// What the run-length decoders carry from one row to the next.
struct RleState {
  int32_t endReached = 0;   // after end of bitmap every row is blank
  int32_t startColumn = 0;  // where the next row starts (set by a delta across rows)
  int32_t rowsToSkip = 0;   // rows still to come out blank before decoding resumes
};

// Sets the counters so that the first byte taken fills the buffer with
// `size` bytes.
inline void StartReadAhead(ReadAheadStream* s, int32_t file, uint8_t* buffer, uint32_t size) {
  s->file = file;
  s->buffer = buffer;
  s->fill = size;
  s->position = size + 1;
  s->offset = 0;
}

// Refills the buffer with as many bytes as the previous fill delivered and
// stores what came; a failed read counts as nothing delivered.
uint32_t RefillReadAhead(ReadAheadStream* s);

// Takes one byte from the stream; 0 once the file has run out.
uint8_t FetchByteSlow(ReadAheadStream* s);

inline uint8_t FetchByte(ReadAheadStream* s) {
  ++s->offset;
  if (s->position < s->fill) return s->buffer[s->position++];
  return FetchByteSlow(s);
}

// Copies n bytes of the stream to dst. When the stream ends first, the
// bytes of dst it did not get to keep what they held. Returns bytes copied.
uint32_t FetchBlock(ReadAheadStream* s, uint8_t* dst, uint32_t n);

// A cursor over the stream for the decoders' inner loops: keeps the
// counters in locals while it lives (row stores cannot alias them) and
// writes them back when it goes.
class StreamCursor {
 public:
  explicit StreamCursor(ReadAheadStream* s)
      : s_(s), buffer_(s->buffer), position_(s->position), fill_(s->fill), offset_(s->offset) {}
  ~StreamCursor() {
    s_->position = position_;
    s_->fill = fill_;
    s_->offset = offset_;
  }
  StreamCursor(const StreamCursor&) = delete;
  StreamCursor& operator=(const StreamCursor&) = delete;

  // One byte, as FetchByte.
  uint8_t Byte() {
    ++offset_;
    if (position_ < fill_) return buffer_[position_++];
    s_->position = position_;
    s_->fill = fill_;
    const uint8_t b = FetchByteSlow(s_);
    position_ = s_->position;
    fill_ = s_->fill;
    return b;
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
      memcpy(dst, buffer_ + position_, take);
      position_ += take;
      offset_ += take;
      dst += take;
      n -= take;
    }
  }

  // Bytes taken since the first byte of the pixel data.
  uint32_t Offset() const { return offset_; }

 private:
  ReadAheadStream* s_;
  const uint8_t* buffer_;
  uint32_t position_;
  uint32_t fill_;
  uint32_t offset_;
};

}  // namespace bmpf
