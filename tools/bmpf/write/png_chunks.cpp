/*
 * Writes a PNG to disk through one stdio stream, as a signature followed by length-prefixed,
 * CRC-closed chunks. Create comes first, then Chunk calls in file order, then Close, whose result
 * tells whether the whole file got out. A failed write sets a flag that makes later Chunk calls
 * write nothing and Close report failure. The path is kept after Close, so Discard can still
 * remove a file whose close failed.
 */
#include "write/png_chunks.h"

#include <zlib.h>

namespace bmpf_tool {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The stream's own buffer: chunks are small or strips of deflate output,
// which pass it by.
constexpr size_t kFileBuffer = 1 << 16;
constexpr char kWriteFailed[] = "write failed (disk full?)";

}  // namespace

// Shifts rather than a memory copy, so the host's byte order does not matter: 0x01020304 goes out
// as 01 02 03 04.
void PutBe32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

PngFile::~PngFile() {
  if (out_) fclose(out_);
}

std::string PngFile::Create(const std::string& path) {
  out_ = fopen(path.c_str(), "wb");
  if (!out_) return "cannot create the file";
  // Stored only once the open has succeeded, so Discard never removes a file this object could not
  // open.
  path_ = path;
  // Must come before the first write: setvbuf is only valid on a stream not yet used.
  setvbuf(out_, nullptr, _IOFBF, kFileBuffer);
  if (fwrite(kSignature, 1, sizeof kSignature, out_) != sizeof kSignature) failed_ = true;
  return failed_ ? kWriteFailed : "";
}

bool PngFile::Chunk(const char type[4], std::initializer_list<ChunkPiece> pieces) {
  if (failed_ || !out_) return false;
  size_t length = 0;
  for (const ChunkPiece& p : pieces) length += p.size;
  uint8_t head[8];
  PutBe32(head, static_cast<uint32_t>(length));
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
  // The CRC covers the type and the bytes, not the length.
  uLong crc = crc32(0, head + 4, 4);
  bool ok = fwrite(head, 1, sizeof head, out_) == sizeof head;
  for (const ChunkPiece& p : pieces) {
    // crc32_z returns 0 for a null buffer, so an empty piece with a null pointer would wipe out
    // the running CRC.
    if (p.size == 0) continue;
    crc = crc32_z(crc, p.data, p.size);
    ok = ok && fwrite(p.data, 1, p.size, out_) == p.size;
  }
  uint8_t tail[4];
  PutBe32(tail, static_cast<uint32_t>(crc));
  ok = ok && fwrite(tail, 1, sizeof tail, out_) == sizeof tail;
  failed_ = !ok;
  return ok;
}

std::string PngFile::Close() {
  if (!out_) return "cannot create the file";
  const bool flushed = !failed_ && !ferror(out_);
  // Closed even after a failure, to release the stream. Buffered bytes may reach the disk only
  // here, so a full disk can first show in this result.
  const bool closed = fclose(out_) == 0;
  out_ = nullptr;
  return flushed && closed ? "" : kWriteFailed;
}

void PngFile::Discard() {
  if (out_) fclose(out_);
  out_ = nullptr;
  if (!path_.empty()) remove(path_.c_str());
  path_.clear();
}

}  // namespace bmpf_tool
