// Filling of the read-ahead buffer, and the block copy out of it.
#include "read/read_ahead.h"

#include "kernel/kernel.h"

namespace bmpf {

uint32_t RefillReadAhead(ReadAheadStream* s) {
  const int32_t got = KernelFileRead(s->file, s->buffer, s->fill);
  // A negative answer stored as unsigned would let the copies below run
  // past the buffer: it delivered nothing.
  s->fill = got > 0 ? static_cast<uint32_t>(got) : 0;
  return s->fill;
}

uint8_t RefillAndTakeByte(ReadAheadStream* s) {
  if (RefillReadAhead(s) == 0) return 0;
  s->position = 1;
  return s->buffer[0];
}

uint32_t FetchBlock(ReadAheadStream* s, uint8_t* dst, uint32_t n) {
  uint32_t copied = 0;
  while (copied < n) {
    if (s->position >= s->fill) {
      s->position = 0;
      if (RefillReadAhead(s) == 0) break;
    }
    const uint32_t ready = s->fill - s->position;
    const uint32_t take = ready < n - copied ? ready : n - copied;
    memcpy(dst + copied, s->buffer + s->position, take);
    s->position += take;
    copied += take;
  }
  s->offset += copied;
  return copied;
}

}  // namespace bmpf
