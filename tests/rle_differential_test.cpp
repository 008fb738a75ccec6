// The run-length decoders against a plain reference decoder written from
// the decoding rules, on random packet streams (runs, absolute runs with and
// without pads, deltas in and across rows, end of line and of bitmap, data
// that runs out). The row callback scribbles over the whole row buffer after
// each row, as a kernel working on the row in place may.
#include <gtest/gtest.h>

#include <string.h>

#include <random>

#include "bmpfilter.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// Bytes of a stream as the decoders take them: 0 once it has run out.
struct Stream {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  uint8_t Take() { return at < bytes.size() ? bytes[at++] : (++at, 0); }
};

struct State {
  bool end = false;
  uint32_t start = 0, skip = 0;
};

uint32_t Stride(uint32_t width, int bits) { return ((width * static_cast<uint32_t>(bits) + 31) / 32) * 4; }

// Whether the row starts blank: after the end of the bitmap, or while rows
// skipped by a delta are still to come.
bool BlankRow(State& st) {
  if (st.end) return true;
  if (st.skip == 0) return false;
  --st.skip;
  return true;
}

// The escape codes after a 0 count other than absolute runs: false when the
// row is done, true when decoding goes on at column x.
bool Escape(Stream& in, State& st, uint8_t code, uint64_t& x) {
  if (code == 1) st.end = true;
  if (code != 2) return false;
  const uint8_t dx = in.Take(), dy = in.Take();
  x += dx;
  if (dy == 0) return true;
  st.start = static_cast<uint32_t>(x);
  st.skip = dy - 1u;
  return false;
}

std::vector<uint8_t> ReferenceRow8(Stream& in, State& st, uint32_t stride) {
  std::vector<uint8_t> row(stride, 0);
  if (BlankRow(st)) return row;
  uint64_t x = st.start;
  st.start = 0;
  for (;;) {
    const uint8_t n = in.Take();
    if (n) {
      const uint8_t v = in.Take();
      for (uint32_t i = 0; i < n && x < stride; ++i) row[x++] = v;
      continue;
    }
    const uint8_t c = in.Take();
    if (c < 3) {
      if (Escape(in, st, c, x)) continue;
      return row;
    }
    for (uint32_t i = 0; i < c && x < stride; ++i) row[x++] = in.Take();
    if (in.at & 1) in.Take();
  }
}

void Store4(std::vector<uint8_t>& row, uint64_t x, uint8_t p) {
  if (x & 1) {
    row[x / 2] |= p;
  } else {
    row[x / 2] = static_cast<uint8_t>(p << 4);
  }
}

std::vector<uint8_t> ReferenceRow4(Stream& in, State& st, uint32_t stride) {
  std::vector<uint8_t> row(stride, 0);
  if (BlankRow(st)) return row;
  uint64_t x = st.start;
  st.start = 0;
  for (;;) {
    const uint8_t n = in.Take();
    if (n) {
      const uint8_t v = in.Take();
      for (uint32_t i = 0; i < n && x / 2 < stride; ++i) Store4(row, x++, i % 2 ? v & 15 : v >> 4);
      continue;
    }
    const uint8_t c = in.Take();
    if (c < 3) {
      if (Escape(in, st, c, x)) continue;
      return row;
    }
    uint8_t b = 0;
    for (uint32_t i = 0; i < c && x / 2 < stride; ++i) {
      if (i % 2 == 0) b = in.Take();
      Store4(row, x++, i % 2 ? b & 15 : b >> 4);
    }
    if (in.at & 1) in.Take();
  }
}

// A random stream of packets of every kind, cut at a random length. Runs
// and absolute runs are up to `spread` + 20 pixels long.
std::vector<uint8_t> RandomStream(std::mt19937& rng, uint32_t width, uint32_t height, uint32_t spread) {
  std::vector<uint8_t> s;
  auto r = [&](uint32_t n) { return static_cast<uint8_t>(rng() % n); };
  const uint32_t packets = 4 + rng() % (8 * height + 8);
  for (uint32_t p = 0; p < packets; ++p) {
    switch (r(10)) {
      case 0:
      case 1:
      case 2:
        s.push_back(1 + r(spread + 20));
        s.push_back(r(255));
        break;
      case 3: {
        const uint8_t c = 3 + r(spread + 12);
        s.push_back(0);
        s.push_back(c);
        for (uint32_t i = 0; i < c; ++i) s.push_back(r(255));
        if (r(4)) {
          if (s.size() & 1) s.push_back(r(255));  // the pad, mostly where it belongs
        }
        break;
      }
      case 4: s.insert(s.end(), {0, 2, r(width + 4), r(3)}); break;
      case 5:
      case 6: s.insert(s.end(), {0, 0}); break;
      case 7:
        if (r(6) == 0) s.insert(s.end(), {0, 1});
        break;
      default: s.push_back(r(255)); break;  // stray bytes
    }
  }
  if (r(3) == 0) s.resize(rng() % (s.size() + 1));  // data that runs out
  return s;
}

struct Collected {
  uint32_t stride = 0;
  std::vector<std::vector<uint8_t>> rows;
};

int32_t BMPF_CALL CollectAndScribble(FileInfoRecord*, BitmapRecord* bitmap, const uint8_t* row, uint32_t, int32_t,
                                     int32_t, void* data) {
  Collected* c = static_cast<Collected*>(data);
  c->rows.emplace_back(row, row + c->stride);
  memset(const_cast<uint8_t*>(row), 0xA5, static_cast<size_t>(bitmap->width) * 4);
  return 1;
}

// Decodes `rounds` random streams at 8 and 4 bits with both the module and
// the reference, rows of up to maxWidth pixels, runs as RandomStream's
// spread says (0: by the width), read-ahead buffers of up to maxBuffer bytes.
void CheckRandomStreams(uint32_t seed, int rounds, uint32_t maxWidth, uint32_t spread, uint32_t maxBuffer) {
  TempDir dir;
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    const int bits = round % 2 ? 4 : 8;
    const uint32_t width = 1 + rng() % maxWidth, height = 1 + rng() % 10;
    const std::vector<uint8_t> stream = RandomStream(rng, width, height, spread ? spread : width);
    Bytes file;
    for (uint8_t b : stream) file.U8(b);
    const std::string path = dir.Write("rle.bin", file);

    Collected got;
    got.stride = Stride(width, bits);
    BitmapRecord bitmap;
    memset(&bitmap, 0, sizeof bitmap);
    bitmap.width = static_cast<int32_t>(width);
    bitmap.height = static_cast<int32_t>(height);
    bitmap.bitsPerPixel = bits;
    bitmap.colorCount = 1 << bits;
    FileInfoRecord info;
    memset(&info, 0, sizeof info);
    info.format = bits == 8 ? FMT_DIB_RLE8 : FMT_DIB_RLE4;
    static LoadRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = CollectAndScribble;
    request.callbackData = &got;
    request.readBufferSize = 7 + rng() % maxBuffer;  // refills land anywhere in the packets
    request.fileInfo = &info;
    ASSERT_EQ(fltLoad(&request), 1);

    Stream in{stream};
    State st;
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << bits << " bits, " << width << " x " << height);
    ASSERT_EQ(got.rows.size(), height);
    for (uint32_t y = 0; y < height; ++y) {
      const std::vector<uint8_t> want =
          bits == 8 ? ReferenceRow8(in, st, got.stride) : ReferenceRow4(in, st, got.stride);
      ASSERT_EQ(got.rows[y], want) << "row " << y;
    }
  }
}

TEST(RleDifferential, DecodersAgreeWithTheReferenceOnRandomStreams) { CheckRandomStreams(20261222, 600, 40, 0, 64); }

// Wide rows of mostly short packets, as photographs have: long stretches of
// them go by the decoders' fast paths, cut by refills and row ends.
TEST(RleDifferential, DecodersAgreeOnWideRowsOfShortPackets) { CheckRandomStreams(20261223, 1000, 300, 4, 200); }

// Wide rows of long runs and absolute runs in buffers that hold dozens of
// packets: absolute runs of any length go by the fast path, up to and
// across the row's end.
TEST(RleDifferential, DecodersAgreeOnWideRowsOfLongPackets) { CheckRandomStreams(20261224, 400, 600, 200, 3000); }

}  // namespace
