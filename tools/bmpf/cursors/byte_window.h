// Part of another input read as an input of its own: the bytes of one
// frame inside an animated cursor, which the icon directory reader reads
// as it reads a whole .ico or .cur file.
#pragma once

#include <stdint.h>

#include "read/byte_source.h"

namespace bmpf_tool {

class ByteWindow : public ByteSource {
 public:
  // [offset, offset + size) of `whole`, clipped to what it holds; `whole`
  // outlives the window.
  ByteWindow(const ByteSource& whole, uint64_t offset, uint64_t size)
      : whole_(whole),
        offset_(offset <= whole.Size() ? offset : whole.Size()),
        size_(size <= whole.Size() - offset_ ? size : whole.Size() - offset_) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) const override {
    return Holds(offset, n) && whole_.ReadAt(offset_ + offset, out, n);
  }

 private:
  const ByteSource& whole_;
  uint64_t offset_, size_;
};

}  // namespace bmpf_tool
