// A PNG being written to a sink: the signature, then chunks of a type,
// their bytes and the CRC of both.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>

#include "png/png_sink.h"

namespace png_codec {

// Bytes that go into a chunk one after another.
struct ChunkPiece {
  const uint8_t* data;
  size_t size;
};

class ChunkWriter {
 public:
  // Writes the PNG signature to `sink`, which must outlive the writer.
  explicit ChunkWriter(PngSink* sink);
  // Writes one chunk whose bytes are the pieces in turn (at most 2^31 - 1
  // in all); false once any write has failed.
  bool Chunk(const char type[4], std::initializer_list<ChunkPiece> pieces);
  bool Failed() const { return failed_; }

 private:
  PngSink* sink_;
  bool failed_ = false;
};

// A 32-bit value in PNG's byte order, most significant byte first.
void PutBe32(uint8_t* out, uint32_t value);

}  // namespace png_codec
