// The read-ahead stream on its own: fills, block copies, the end of the data,
// bytes taken through the cursor that the decoders use.
#include <gtest/gtest.h>

#include "imgkernel_host.h"
#include "read/read_ahead.h"
#include "support/temp_files.h"

using namespace bmpf_test;
using bmpf::FetchBlock;
using bmpf::ReadAheadStream;
using bmpf::StreamCursor;

namespace {

struct OpenStream {
  TempDir dir;
  int32_t file;
  uint8_t buffer[16];
  ReadAheadStream s;
  OpenStream(const Bytes& bytes, uint32_t size) {
    file = KernelFileOpen(dir.Write("s.bin", bytes).c_str(), KFILE_BINARY, KFILE_PERM_READ);
    memset(buffer, 0xEE, sizeof buffer);
    bmpf::StartReadAhead(&s, file, buffer, size);
  }
  ~OpenStream() { KernelFileClose(file); }
};

// One byte through a cursor of its own: the counters are back in the stream
// when it returns.
uint8_t TakeByte(ReadAheadStream* s) {
  StreamCursor in(s);
  return in.Byte();
}

TEST(ReadAhead, ByteFillsWhenTheBufferIsSpent) {
  OpenStream st(Bytes{1, 2, 3, 4, 5}, 4);
  EXPECT_EQ(TakeByte(&st.s), 1);
  EXPECT_EQ(st.s.position, 1u);
  EXPECT_EQ(st.s.fill, 4u);
  EXPECT_EQ(TakeByte(&st.s), 2);
  EXPECT_EQ(TakeByte(&st.s), 3);
  EXPECT_EQ(TakeByte(&st.s), 4);
  EXPECT_EQ(TakeByte(&st.s), 5);
  EXPECT_EQ(st.s.fill, 1u) << "the second fill delivered one byte";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TakeByte(&st.s), 0);
  EXPECT_EQ(st.s.fill, 0u);
  EXPECT_EQ(st.s.offset, 10u);

  // One cursor across both fills and the end, as a decoder's row takes them.
  OpenStream again(Bytes{1, 2, 3, 4, 5}, 4);
  {
    StreamCursor in(&again.s);
    for (uint8_t want : {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}) EXPECT_EQ(in.Byte(), want);
  }
  EXPECT_EQ(again.s.fill, 0u);
  EXPECT_EQ(again.s.offset, 10u);
}

TEST(ReadAhead, FetchBlockCopiesWhatIsLeftThenFillsOnce) {
  OpenStream st(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
  TakeByte(&st.s);
  TakeByte(&st.s);  // two bytes of the first fill are left
  HostResetCounters();
  uint8_t dst[8];
  memset(dst, 0xAA, sizeof dst);
  EXPECT_EQ(FetchBlock(&st.s, dst, 6), 6u);
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.reads, 1);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), std::vector<uint8_t>({3, 4, 5, 6, 7, 8, 0xAA, 0xAA}));
  // Two bytes remain in the file: a block of 5 gets them and leaves the rest.
  memset(dst, 0xAA, sizeof dst);
  EXPECT_EQ(FetchBlock(&st.s, dst, 5), 2u);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 5), std::vector<uint8_t>({9, 10, 0xAA, 0xAA, 0xAA}));
  memset(dst, 0xAA, sizeof dst);
  EXPECT_EQ(FetchBlock(&st.s, dst, 4), 0u);
  EXPECT_EQ(dst[0], 0xAA) << "after the end the destination keeps what it held";
  EXPECT_EQ(TakeByte(&st.s), 0);
}

TEST(ReadAhead, AFailedReadDeliversNothing) {
  // A handle the kernel does not know: every read answers -1.
  uint8_t buffer[8];
  ReadAheadStream s;
  bmpf::StartReadAhead(&s, 12345, buffer, sizeof buffer);
  EXPECT_EQ(TakeByte(&s), 0);
  EXPECT_EQ(s.fill, 0u);
  uint8_t dst[4] = {7, 7, 7, 7};
  EXPECT_EQ(FetchBlock(&s, dst, 4), 0u);
  EXPECT_EQ(dst[0], 7);
  bmpf::StartReadAhead(&s, 12345, buffer, sizeof buffer);
  EXPECT_EQ(FetchBlock(&s, dst, 4), 0u);
  EXPECT_EQ(s.fill, 0u);
}

}  // namespace
