/*
 * Frames PNG chunks for any sink: the constructor sends the signature, and each Chunk call sends
 * length, type, data and CRC in that order. One failure flag spans both, so nothing follows a
 * broken write.
 */
#include "png/chunk_writer.h"

#include <zlib.h>

namespace png_codec {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

void PutBe32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// A constructor has no result to return, so a refused signature shows through Failed() or as false
// from the first Chunk.
ChunkWriter::ChunkWriter(PngSink* sink) : sink_(sink) { failed_ = !sink_->Write(kSignature, sizeof kSignature); }

bool ChunkWriter::Chunk(const char type[4], std::initializer_list<ChunkPiece> pieces) {
  if (failed_) return false;
  // The length goes out ahead of the data, hence a separate pass to add it up: pieces of 2, 1000
  // and 4 bytes give 1006, and the chunk takes 1018 bytes with its 12 of framing.
  size_t length = 0;
  for (const ChunkPiece& p : pieces) length += p.size;
  uint8_t head[8];
  PutBe32(head, static_cast<uint32_t>(length));
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
  // The CRC covers the type and the bytes, not the length.
  uLong crc = crc32(0, head + 4, 4);
  bool ok = sink_->Write(head, sizeof head);
  for (const ChunkPiece& p : pieces) {
    // A null pointer would make crc32_z start over from 0, losing the type and earlier pieces.
    if (p.size == 0) continue;
    crc = crc32_z(crc, p.data, p.size);
    ok = ok && sink_->Write(p.data, p.size);
  }
  uint8_t tail[4];
  PutBe32(tail, static_cast<uint32_t>(crc));
  ok = ok && sink_->Write(tail, sizeof tail);
  failed_ = !ok;
  return ok;
}

}  // namespace png_codec
