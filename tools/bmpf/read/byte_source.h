// The bytes of one input, read at any offset and checked against its real
// size: a file opened once by name, or bytes held in memory. Every reader of
// the tool reads through this, so that no header can make it read, seek or
// allocate past what the input holds.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

namespace bmpf_tool {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes in the input.
  virtual uint64_t Size() const = 0;
  // Reads `n` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) const = 0;

  // True when [offset, offset + n) lies inside the input.
  bool Holds(uint64_t offset, uint64_t n) const { return offset <= Size() && n <= Size() - offset; }
  // Reads up to `n` bytes from `offset` (fewer where the input ends first);
  // the count read.
  size_t ReadSome(uint64_t offset, void* out, size_t n) const;
  // The same as a vector.
  std::vector<uint8_t> Head(uint64_t offset, size_t n) const;
};

// Bytes held by the caller, which outlive the source.
class MemoryBytes : public ByteSource {
 public:
  MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// A file opened for reading; Size() is its size when opened.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const std::string& path);
  ~FileBytes() override;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // False when the file could not be opened (errno says why).
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) const override;

  // The name under which the module's opens read this open file (through
  // the stand-in's loan of its descriptor), lent on the first call; "" when
  // it cannot be lent.
  const std::string& ModuleName();
  // A duplicate of the descriptor, for a reader that takes its own (the
  // caller closes it); -1 when none can be made.
  int Duplicate() const;
  // "" while the open file still holds the bytes it had when opened and
  // no read of it failed; else what happened to it, in words.
  std::string CheckUnchanged() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string moduleName_;
  mutable std::atomic<bool> readFailed_{false};
};

}  // namespace bmpf_tool
