// EncodeRowRle8 and EncodeRowRle4: packets byte for byte, limits, and a
// decode of random rows giving the row back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imgkernel_host.h"
#include "support/temp_files.h"
#include "write/write_ops.h"

using namespace bmpf_test;

namespace {

using Encoder = int32_t (*)(int32_t, const uint8_t*, int32_t);

// Encodes one row into a fresh file and returns the file's bytes.
std::vector<uint8_t> Encode(Encoder encode, const std::vector<uint8_t>& row, int32_t width, int32_t* result = nullptr) {
  TempDir dir;
  const std::string path = dir.Path("row.rle");
  const int32_t file = KernelFileOpen(path.c_str(), 0x8302, 0x80);
  const int32_t rc = encode(file, row.data(), width);
  // The file is closed and read back whatever encode returned, so a test of a failing write can
  // still measure how much reached the file.
  KernelFileClose(file);
  if (result) *result = rc;
  return ReadWholeFile(path);
}

std::vector<uint8_t> Repeat(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Both ends are included, so Counting(1, 255) gives 255 bytes with no two neighbours equal. The
// counter is 32 bits wide because a uint8_t would wrap from 255 to 0 and the loop up to 255 would
// not end.
std::vector<uint8_t> Counting(uint32_t from, uint32_t to) {
  std::vector<uint8_t> v;
  for (uint32_t b = from; b <= to; ++b) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// The width counts pixels, so an RLE4 row uses (width + 1) / 2 bytes of `row` while an RLE8 row
// uses width bytes. `want` includes the closing 0, 0 pair.
struct RleCase {
  const char* name;
  Encoder encode;
  std::vector<uint8_t> row;
  int32_t width;
  std::vector<uint8_t> want;
};

// Runs of 4 or more bytes interrupt an absolute stretch. With 257 different bytes, 254 go into one
// absolute packet and the 3 left make another, {0, 3, 0xFF, 0, 1} plus a zero to reach even
// length; with 255 the one byte left is too short for that and becomes {1, 0xFF}. RLE4 counts
// pixels: 200 equal bytes are 400 pixels, written as 0xFE (254 pixels, 127 bytes) and 0x92 (146
// pixels, 73 bytes). Two RLE4 bytes are 4 pixels, enough for an absolute packet, whereas two RLE8
// bytes become runs of one.
TEST(RleEncoders, WorkedExamplesByteForByte) {
  // clang-format off
  const RleCase cases[] = {
      {"run then absolute", bmpf::EncodeRowRle8, {5, 5, 5, 5, 5, 1, 2, 3}, 8, {5, 5, 0, 3, 1, 2, 3, 0, 0, 0}},
      {"two singles then a run at the end", bmpf::EncodeRowRle8, {1, 2, 5, 5, 5, 5}, 6, {1, 1, 1, 2, 4, 5, 0, 0}},
      {"three equal bytes are no run", bmpf::EncodeRowRle8, {1, 1, 1, 2, 2, 2, 2}, 7, {0, 3, 1, 1, 1, 0, 4, 2, 0, 0}},
      {"three bytes: absolute with padding", bmpf::EncodeRowRle8, {7, 7, 7}, 3, {0, 3, 7, 7, 7, 0, 0, 0}},
      {"two bytes: runs of one", bmpf::EncodeRowRle8, {9, 9}, 2, {1, 9, 1, 9, 0, 0}},
      {"one byte", bmpf::EncodeRowRle8, {4}, 1, {1, 4, 0, 0}},
      {"width 0", bmpf::EncodeRowRle8, {}, 0, {0, 0}},
      {"300 equal bytes", bmpf::EncodeRowRle8, Repeat(300, 3), 300, {0xFF, 3, 0x2D, 3, 0, 0}},
      {"256 equal bytes", bmpf::EncodeRowRle8, Repeat(256, 3), 256, {0xFF, 3, 1, 3, 0, 0}},
      {"255 equal bytes: one packet", bmpf::EncodeRowRle8, Repeat(255, 3), 255, {0xFF, 3, 0, 0}},
      {"255 bytes without a run", bmpf::EncodeRowRle8, Counting(1, 255), 255,
       Concat({{0, 0xFE}, Counting(1, 254), {1, 0xFF, 0, 0}})},
      {"257 bytes without a run", bmpf::EncodeRowRle8, Concat({Counting(1, 255), {0, 1}}), 257,
       Concat({{0, 0xFE}, Counting(1, 254), {0, 3, 0xFF, 0, 1, 0, 0, 0}})},
      {"four equal bytes between others", bmpf::EncodeRowRle8, {1, 2, 3, 8, 8, 8, 8, 4, 5}, 9,
       {0, 3, 1, 2, 3, 0, 4, 8, 1, 4, 1, 5, 0, 0}},
      {"width shorter than the buffer", bmpf::EncodeRowRle8, {6, 6, 6, 6, 6, 6, 9, 9}, 5, {5, 6, 0, 0}},
      {"RLE4 run then single", bmpf::EncodeRowRle4, {0x12, 0x12, 0x12, 0x34}, 8, {6, 0x12, 2, 0x34, 0, 0}},
      {"RLE4 odd width counts one more pixel", bmpf::EncodeRowRle4, {0x12, 0x34, 0x56, 0x70}, 7,
       {0, 8, 0x12, 0x34, 0x56, 0x70, 0, 0}},
      {"RLE4 odd byte count is padded", bmpf::EncodeRowRle4, {0xAB, 0xCD, 0xEF}, 6, {0, 6, 0xAB, 0xCD, 0xEF, 0, 0, 0}},
      {"RLE4 single then run", bmpf::EncodeRowRle4, {0x12, 0x34, 0x34}, 6, {2, 0x12, 4, 0x34, 0, 0}},
      {"RLE4 one pixel", bmpf::EncodeRowRle4, {0x11}, 1, {2, 0x11, 0, 0}},
      {"RLE4 width 0", bmpf::EncodeRowRle4, {}, 0, {0, 0}},
      {"RLE4 200 equal bytes", bmpf::EncodeRowRle4, Repeat(200, 0x77), 400, {0xFE, 0x77, 0x92, 0x77, 0, 0}},
      {"RLE4 127 equal bytes: one packet", bmpf::EncodeRowRle4, Repeat(127, 0x77), 254, {0xFE, 0x77, 0, 0}},
      {"RLE4 128 bytes without a run", bmpf::EncodeRowRle4, Counting(1, 128), 256,
       Concat({{0, 0xFE}, Counting(1, 127), {0}, {2, 0x80, 0, 0}})},
      {"RLE4 129 bytes without a run", bmpf::EncodeRowRle4, Counting(1, 129), 258,
       Concat({{0, 0xFE}, Counting(1, 127), {0}, {0, 4, 0x80, 0x81, 0, 0}})},
  };
  // clang-format on
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t rc = 0;
    EXPECT_EQ(Encode(c.encode, c.row, c.width, &rc), c.want);
    EXPECT_EQ(rc, 1);
  }
}

// Decodes one encoded row and checks every packet against the limits: runs
// of 1 to 255 (RLE8) or even counts up to 254 (RLE4), absolute packets of 3
// to 254 bytes (RLE8) or 4 to 254 pixels (RLE4), padded to even length.
std::vector<uint8_t> DecodeChecked(const std::vector<uint8_t>& data, bool rle4) {
  std::vector<uint8_t> units;  // bytes for RLE8, nibbles for RLE4
  size_t i = 0;
  // k is the position inside the packet, and an even k takes the high nibble. An RLE4 run
  // therefore alternates the two nibbles: {6, 0x12} gives 1, 2, 1, 2, 1, 2.
  auto push = [&](uint8_t byte, uint32_t k) {
    if (rle4) {
      units.push_back(k % 2 == 0 ? byte >> 4 : byte & 15);
    } else {
      units.push_back(byte);
    }
  };
  while (true) {
    EXPECT_LT(i + 1, data.size()) << "no end of line";
    // EXPECT_LT only records the failure, so this break is what keeps a row without an end marker
    // from being read past its end.
    if (i + 1 >= data.size()) break;
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      if (rle4) {
        EXPECT_EQ(count % 2, 0) << "RLE4 runs come in byte pairs";
      }
      for (uint32_t k = 0; k < count; ++k) push(value, k);
      continue;
    }
    if (value == 0) break;
    // A count of 0 followed by 1 or 2 means end of bitmap or a position jump in the format.
    // Neither belongs in a single row, so both fail here.
    EXPECT_GE(value, rle4 ? 4 : 3);
    EXPECT_LE(value, 254);
    const size_t bytes = rle4 ? (value + 1u) / 2 : value;
    for (uint32_t k = 0; k < value; ++k) push(data[i + (rle4 ? k / 2 : k)], k);
    // An absolute packet takes its data bytes plus one when their number is odd: 6 RLE4 pixels are
    // 3 bytes, so i moves by 4.
    i += bytes + (bytes & 1);
  }
  EXPECT_EQ(i, data.size()) << "bytes after the end of line";
  return units;
}

TEST(RleEncoders, RandomRowsDecodeBackWithinLimits) {
  // The fixed seed gives the same rows on each run, so the trial number in a failure message is
  // enough to find the row again.
  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t width = static_cast<int32_t>(random() % 700);
    // Every third trial draws from one or two values, which makes long runs; the others use up to
    // 16 values and give more absolute packets.
    const uint32_t alphabet = 1 + random() % (trial % 3 == 0 ? 2 : 16);
    // The extra byte keeps row[0] valid at width 0. It lies outside the width, so it must not show
    // up in the RLE8 result.
    std::vector<uint8_t> row(static_cast<size_t>(width) + 1);
    // About one byte in three repeats its left neighbour, found through the element's own address;
    // the first byte has no neighbour and takes 0 instead.
    for (auto& b : row)
      b = static_cast<uint8_t>(random() % 3 == 0 ? (&b == row.data() ? 0 : (&b)[-1]) : random() % alphabet);
    SCOPED_TRACE("trial " + std::to_string(trial) + " width " + std::to_string(width));

    std::vector<uint8_t> pixels(row.begin(), row.begin() + width);
    EXPECT_EQ(DecodeChecked(Encode(bmpf::EncodeRowRle8, row, width), false), pixels);

    std::vector<uint8_t> nibbles;
    // An odd width rounds up to whole bytes, and the spare nibble is expected back too: width 7
    // gives 4 bytes and 8 nibbles.
    const int32_t bytes = (width + 1) / 2;
    for (int32_t k = 0; k < bytes; ++k) {
      nibbles.push_back(row[k] >> 4);
      nibbles.push_back(row[k] & 15);
    }
    EXPECT_EQ(DecodeChecked(Encode(bmpf::EncodeRowRle4, row, width), true), nibbles);
  }
}

TEST(RleEncoders, ShortWriteStopsAtOnceWithMinus5) {
  const std::vector<uint8_t> row = Concat({{1, 2, 3, 4, 5}, Repeat(10, 9), {7}});
  for (Encoder encode : {bmpf::EncodeRowRle8, bmpf::EncodeRowRle4}) {
    HostCounters before;
    HostResetCounters();
    // A run without faults supplies the full file size and the number of writes, which then bounds
    // the loop over every write that can fall short.
    const size_t whole = Encode(encode, row, 16).size();
    HostGetCounters(&before);
    const int32_t writes = before.writes;
    ASSERT_GT(writes, 3);
    for (int32_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE("short write " + std::to_string(n));
      HostShortWrite(n);
      HostResetCounters();
      int32_t rc = 0;
      const size_t got = Encode(encode, row, 16, &rc).size();
      HostCounters after;
      HostGetCounters(&after);
      // The fault is cleared before the next encoder makes its own count without faults.
      HostClearFaults();
      EXPECT_EQ(rc, -5);
      // The short write itself is counted, so a total of exactly n means it was the last one
      // tried.
      EXPECT_EQ(after.writes, n) << "nothing is written after the short write";
      EXPECT_LT(got, whole);
    }
  }
}

}  // namespace
