// The RLE8 row decoder on its own, with a row buffer as large as the row
// and with one of four bytes a pixel as the row reader gives it: the rows
// come out the same, and nothing is stored past the row buffer however far
// the packets run.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "imgkernel_host.h"
#include "read/rle.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

constexpr uint32_t kStride = 40;
constexpr uint32_t kGuard = 32;  // bytes watched past the row buffer
constexpr uint8_t kGuardByte = 0xEE;

struct RowCase {
  const char* what;
  Bytes packets;
  std::vector<uint8_t> want;
};

std::vector<uint8_t> Ramp(uint32_t n, uint8_t from) {
  std::vector<uint8_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
  return v;
}

Bytes& Absolute(Bytes& b, const std::vector<uint8_t>& bytes) {
  b.U8(0).U8(static_cast<uint32_t>(bytes.size()));
  for (uint8_t x : bytes) b.U8(x);
  if (bytes.size() & 1) b.U8(0);
  return b;
}

std::vector<RowCase> Cases() {
  std::vector<RowCase> cases;
  {
    Bytes b;
    Absolute(b, Ramp(kStride, 1)).U8(0).U8(0);
    cases.push_back({"an absolute run as long as the row", b, Ramp(kStride, 1)});
  }
  {
    Bytes b;
    for (int i = 0; i < 30; ++i) b.U8(3).U8(7);
    b.U8(0).U8(0);
    cases.push_back({"short runs far past the row's end", b, std::vector<uint8_t>(kStride, 7)});
  }
  {
    Bytes b;
    for (int i = 0; i < 10; ++i) b.U8(2).U8(5);
    Absolute(b, Ramp(17, 100)).U8(0).U8(0);
    std::vector<uint8_t> want(20, 5);
    const std::vector<uint8_t> run = Ramp(17, 100);
    want.insert(want.end(), run.begin(), run.end());
    want.resize(kStride, 0);
    cases.push_back({"an absolute run of 17 ending 3 bytes short of the row's end", b, want});
  }
  {
    Bytes b;
    b.U8(16).U8(9);
    Absolute(b, Ramp(23, 50)).U8(0).U8(0);
    std::vector<uint8_t> want(16, 9);
    const std::vector<uint8_t> run = Ramp(23, 50);
    want.insert(want.end(), run.begin(), run.end());
    want.resize(kStride, 0);
    cases.push_back({"an absolute run of 23 ending a byte short of the row's end", b, want});
  }
  return cases;
}

TEST(Rle8Rows, RowsAreTheSameInAnyRowBufferAndNothingIsStoredPastIt) {
  TempDir dir;
  for (const RowCase& c : Cases()) {
    for (uint32_t capacity : {kStride, 4 * kStride}) {
      SCOPED_TRACE(testing::Message() << c.what << ", row buffer of " << capacity);
      Bytes bytes = c.packets;
      bytes.Zeros(64);  // more rows follow, as in a file: the buffer holds more than the row's packets
      const int32_t file = KernelFileOpen(dir.Write("rows.bin", bytes).c_str(), KFILE_BINARY, KFILE_PERM_READ);
      ASSERT_GE(file, 0);
      std::vector<uint8_t> buffer(4096);
      bmpf::ReadAheadStream stream;
      bmpf::StartReadAhead(&stream, file, buffer.data(), static_cast<uint32_t>(buffer.size()));
      bmpf::RleState state;
      std::vector<uint8_t> row(capacity + kGuard, kGuardByte);
      bmpf::DecodeRowRle8(&stream, &state, row.data(), kStride, capacity);
      KernelFileClose(file);
      EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + kStride), c.want);
      EXPECT_EQ(std::vector<uint8_t>(row.begin() + capacity, row.end()), std::vector<uint8_t>(kGuard, kGuardByte))
          << "stored past the row buffer";
      EXPECT_EQ(stream.offset, c.packets.size()) << "every packet taken, up to the end of line";
    }
  }
}

}  // namespace
