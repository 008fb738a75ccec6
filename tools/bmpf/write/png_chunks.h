// A PNG file being written: the signature, then chunks of a type, their
// bytes and the CRC of both. Every write and the close are checked.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <initializer_list>
#include <string>

namespace bmpf_tool {

// Bytes that go into a chunk one after another.
struct ChunkPiece {
  const uint8_t* data;
  size_t size;
};

class PngFile {
 public:
  PngFile() = default;
  ~PngFile();
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;

  // Creates the file and writes the PNG signature; "" or why not.
  std::string Create(const std::string& path);
  // Writes one chunk whose bytes are the pieces in turn (at most 2^31 - 1
  // in all); false once any write has failed.
  bool Chunk(const char type[4], std::initializer_list<ChunkPiece> pieces);
  // Closes the file; "" when every write and the close succeeded, else why.
  std::string Close();
  // Closes the file, if open, and removes it: an output that failed.
  void Discard();

 private:
  FILE* out_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

// A 32-bit value in PNG's byte order, most significant byte first.
void PutBe32(uint8_t* out, uint32_t value);

}  // namespace bmpf_tool
