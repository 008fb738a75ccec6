// Builds little-endian byte sequences for test fixtures.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <vector>

namespace bmpf_test {

// Collects bytes in one growing vector; each mutator returns the object itself, so a whole fixture
// can be written as one chained expression. U16, U32 and I32 all end in U8 calls, low byte first.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

  Bytes& U8(uint32_t v) {
    data_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  // U16 keeps only the low 16 bits it is given, so 0x12345678 is stored as 78 56 34 12.
  Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& Zeros(size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  Bytes& Append(const Bytes& more) {
    data_.insert(data_.end(), more.data_.begin(), more.data_.end());
    return *this;
  }
  Bytes& Append(std::initializer_list<uint8_t> more) {
    data_.insert(data_.end(), more);
    return *this;
  }
  // Cuts or zero-pads to exactly n bytes.
  Bytes& Resize(size_t n) {
    data_.resize(n, 0);
    return *this;
  }
  // Overwrites 4 bytes at an offset.
  Bytes& PutU32(size_t at, uint32_t v) {
    // The four bytes must already exist, because indexing does not grow the vector.
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }

  size_t size() const { return data_.size(); }
  const uint8_t* data() const { return data_.data(); }
  const std::vector<uint8_t>& vec() const { return data_; }
  uint8_t operator[](size_t i) const { return data_[i]; }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace bmpf_test
