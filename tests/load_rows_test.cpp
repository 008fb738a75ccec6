// The row reader: RLE8 and RLE4 packets, stored rows, 5-6-5 pixels, row
// flags, bands and callback answers, through fltLoad on small files.
#include <gtest/gtest.h>

#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// One run-length file and the rows it must decode to. Each expected row spans the padded row
// length, not the width: width 3 at 8 bits lists 4 bytes.
struct RleCase {
  const char* name;
  int32_t width, height;
  uint16_t bitsPerPixel;
  uint32_t compression;
  Bytes data;
  std::vector<std::vector<uint8_t>> rows;  // stored order
};

// The two fatal checks guard the loop, which indexes both vectors up to rows.size(). A fatal
// failure returns from this helper alone, so a caller looping over a table still goes on to its
// next case.
void ExpectRows(const LoadOutcome& out, const std::vector<std::vector<uint8_t>>& rows) {
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(out.rows[i].bytes, rows[i]) << "stored row " << i;
}

// A packet is a count and a value; a count of 0 introduces an escape code. In the first case 3 5
// gives 5 5 5, then 0 3 copies 1 2 3 and skips 0xFF as the pad of an odd length, and 2 9 fills the
// last two columns. In the first delta case 1 7 leaves x at 1, and 0 2 4 2 moves to column 5 two
// rows down.
TEST(LoadRows, DecodesRle8Packets) {
  const std::vector<uint8_t> z8(8, 0);
  // clang-format off
  const RleCase cases[] = {
      {"run, absolute run with pad, end of line", 8, 1, 8, 1,
       Bytes{3, 5, 0, 3, 1, 2, 3, 0xFF, 2, 9, 0, 0, 0, 1}, {V({5, 5, 5, 1, 2, 3, 9, 9})}},
      {"absolute run of even length takes no pad", 8, 2, 8, 1,
       Bytes{0, 4, 1, 2, 3, 4, 0, 0, 2, 9, 0, 1}, {V({1, 2, 3, 4, 0, 0, 0, 0}), V({9, 9, 0, 0, 0, 0, 0, 0})}},
      {"delta across rows: one blank row, then from column x + dx", 8, 3, 8, 1,
       Bytes{1, 7, 0, 2, 4, 2, 1, 6, 0, 1},
       {V({7, 0, 0, 0, 0, 0, 0, 0}), z8, V({0, 0, 0, 0, 0, 6, 0, 0})}},
      {"delta within the row", 8, 1, 8, 1, Bytes{1, 7, 0, 2, 3, 0, 1, 6, 0, 1}, {V({7, 0, 0, 0, 6, 0, 0, 0})}},
      {"delta of one row resumes on the next row without a blank one", 8, 2, 8, 1,
       Bytes{0, 2, 2, 1, 1, 4, 0, 1}, {z8, V({0, 0, 4, 0, 0, 0, 0, 0})}},
      {"end of bitmap in row 1: later rows blank", 4, 4, 8, 1,
       Bytes{2, 1, 0, 0, 2, 2, 0, 1, 2, 3, 0, 0},
       {V({1, 1, 0, 0}), V({2, 2, 0, 0}), V({0, 0, 0, 0}), V({0, 0, 0, 0})}},
      {"data that runs out mid-row keeps what was decoded", 4, 3, 8, 1, Bytes{2, 1, 0, 0, 3, 2},
       {V({1, 1, 0, 0}), V({2, 2, 2, 0}), V({0, 0, 0, 0})}},
      {"a run past the row is cut at the padded row length", 3, 2, 8, 1, Bytes{9, 5, 0, 0, 1, 6, 0, 1},
       {V({5, 5, 5, 5}), V({6, 0, 0, 0})}},
      {"an absolute run past the row leaves its other bytes to be read as codes", 2, 2, 8, 1,
       Bytes{0, 6, 1, 2, 3, 4, 0, 0, 1, 9, 0, 1},
       // 4 bytes fit; 0 0 then ends the row, 1 9 is row 1
       {V({1, 2, 3, 4}), V({9, 0, 0, 0})}},
      {"compression 2 on an 8-bit image is RLE8", 4, 1, 8, 2, Bytes{4, 3, 0, 1}, {V({3, 3, 3, 3})}},
  };
  // clang-format on
  for (const RleCase& c : cases) {
    // ExpectRows reports failures at its own lines, so the trace is what tells which table entry
    // failed.
    SCOPED_TRACE(c.name);
    ExpectRows(RunLoad(Windows40(c.width, c.height, c.bitsPerPixel, c.compression, GreyPalette(256), c.data)), c.rows);
  }
}

// A value byte holds two pixels, high half first, and the alternation starts afresh with each run
// whatever the column. So 1 F0 followed by 3 12 puts F, 1, 2, 1 in columns 0 to 3, giving F1 21.
// Padding goes by bytes, not pixels: five absolute pixels take three bytes and a pad, three take
// two bytes and none.
TEST(LoadRows, DecodesRle4Packets) {
  // clang-format off
  const RleCase cases[] = {
      {"run at column 0 alternates high and low halves", 8, 1, 4, 2, Bytes{5, 0xAB, 0, 1},
       {V({0xAB, 0xAB, 0xA0, 0})}},
      {"a run that starts at an odd column", 8, 1, 4, 2, Bytes{1, 0xF0, 3, 0x12, 0, 1}, {V({0xF1, 0x21, 0, 0})}},
      {"odd absolute run takes a pad byte", 8, 2, 4, 2, Bytes{0, 5, 0x12, 0x34, 0x50, 0xFF, 0, 0, 2, 0x77, 0, 1},
       {V({0x12, 0x34, 0x50, 0}), V({0x77, 0, 0, 0})}},
      {"absolute run of four pixels, no pad", 8, 2, 4, 2, Bytes{0, 4, 0x12, 0x34, 0, 0, 2, 0x77, 0, 1},
       {V({0x12, 0x34, 0, 0}), V({0x77, 0, 0, 0})}},
      {"absolute run from an odd column, no pad after it", 8, 1, 4, 2, Bytes{1, 0x90, 0, 3, 0x12, 0x30, 2, 0x45, 0, 1},
       {V({0x91, 0x23, 0x45, 0})}},
      {"delta from column 2 of row 0: row 1 from column 5", 8, 2, 4, 2,
       Bytes{2, 0x11, 0, 2, 3, 1, 1, 0xE0, 0, 1}, {V({0x11, 0, 0, 0}), V({0, 0, 0xE, 0})}},
      {"delta within the row after a run that ends in a high half", 8, 1, 4, 2,
       Bytes{3, 0x77, 0, 2, 2, 0, 1, 0x50, 0, 1}, {V({0x77, 0x70, 0x05, 0})}},
      {"width 3: room for 8 pixels, a run of 20 fills them", 3, 1, 4, 2, Bytes{20, 0x56, 0, 1},
       {V({0x56, 0x56, 0x56, 0x56})}},
      {"end of line in row 0 of 4, then end of bitmap: the rest blank", 8, 4, 4, 2, Bytes{0, 1},
       {V({0, 0, 0, 0}), V({0, 0, 0, 0}), V({0, 0, 0, 0}), V({0, 0, 0, 0})}},
      {"compression 1 on a 4-bit image is RLE4", 8, 1, 4, 1, Bytes{4, 0x21, 0, 1}, {V({0x21, 0x21, 0, 0})}},
  };
  // clang-format on
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The compression comes from the case, not from the depth, because the last entry pairs code 1
    // with a 4-bit image.
    ExpectRows(RunLoad(Windows40(c.width, c.height, c.bitsPerPixel, c.compression, GreyPalette(16), c.data)), c.rows);
  }
}

// Rows after a full row: every column that no packet stores must come out 0,
// not what the row before left in the row buffer.
TEST(LoadRows, ColumnsNoPacketStoresAreZeroAfterAFullRow) {
  // Builds an n-byte row that is 0 except at the listed offsets. Offsets count bytes, not pixels:
  // in the long RLE4 delta, column 2 + 60 = 62 is byte 31.
  auto row = [](size_t n, std::initializer_list<std::pair<size_t, uint8_t>> set) {
    std::vector<uint8_t> r(n, 0);
    for (const auto& p : set) r[p.first] = p.second;
    return r;
  };
  // One full row for each depth: 64 pixels at 8 bits are 64 bytes, 80 pixels at 4 bits are 40. The
  // values are not 0, so a byte left over in the next row shows up.
  std::vector<uint8_t> nines(64, 9), ones(40, 0x11);
  struct Case {
    const char* name;
    int32_t width, height;
    uint16_t bpp;
    Bytes data;
    std::vector<std::vector<uint8_t>> rows;
  } cases[] = {
      // clang-format off
      {"RLE8: a long delta within the row", 64, 2, 8, Bytes{64, 9, 0, 0, 2, 5, 0, 2, 40, 0, 1, 6, 0, 1},
       {nines, row(64, {{0, 5}, {1, 5}, {42, 6}})}},
      {"RLE8: a delta to the next row starts it at a column", 64, 2, 8, Bytes{60, 9, 0, 2, 1, 1, 1, 6, 0, 1},
       {[] {
          // The run of 60 stores columns 0 to 59, so the last four stay 0. The delta then adds 1
          // to column 60, which is why row 1 has its 6 at column 61.
          std::vector<uint8_t> r(64, 9);
          r[60] = r[61] = r[62] = r[63] = 0;
          return r;
        }(),
        row(64, {{61, 6}})}},
      {"RLE8: a row that ends early", 64, 2, 8, Bytes{64, 9, 0, 0, 3, 7, 0, 1},
       {nines, row(64, {{0, 7}, {1, 7}, {2, 7}})}},
      {"RLE4: a long delta within the row", 80, 2, 4, Bytes{80, 0x11, 0, 0, 2, 0x22, 0, 2, 60, 0, 2, 0x33, 0, 1},
       {ones, row(40, {{0, 0x22}, {31, 0x33}})}},
      {"RLE4: a delta to an odd column of the next row", 80, 2, 4, Bytes{70, 0x11, 0, 2, 1, 1, 1, 0x40, 0, 1},
       {[] {
          // 70 pixels fill 35 bytes, leaving bytes 35 to 39 at 0. The delta goes on to column 71,
          // the low half of byte 35, hence 0x04 in the next row.
          std::vector<uint8_t> r(40, 0x11);
          for (size_t i = 35; i < 40; ++i) r[i] = 0;
          return r;
        }(),
        row(40, {{35, 0x04}})}},
      {"RLE4: a row that ends early", 80, 2, 4, Bytes{80, 0x11, 0, 0, 3, 0x77, 0, 1},
       {ones, row(40, {{0, 0x77}, {1, 0x70}})}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compression and palette size follow from the depth here: code 1 with 256 entries at 8 bits,
    // code 2 with 16 entries at 4 bits.
    ExpectRows(RunLoad(Windows40(c.width, c.height, c.bpp, c.bpp == 8 ? 1 : 2, GreyPalette(1u << c.bpp), c.data)),
               c.rows);
  }
}

// Rows are padded to whole 32-bit words and delivered with their padding. Width 33 at 1 bit needs
// 33 bits, so two words or 8 bytes; width 1 at 24 bits needs one word.
TEST(LoadRows, StoredRowsHaveTheirPaddedLength) {
  struct Case {
    const char* name;
    int32_t width;
    uint16_t bpp;
    size_t stride;
  } cases[] = {{"1 bit, width 33", 33, 1, 8},
               {"24 bits, width 1", 1, 24, 4},
               {"4 bits, width 9", 9, 4, 8},
               {"16 bits, width 3", 3, 16, 8},
               {"32 bits, width 2", 2, 32, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes pixels;
    // At most 16 bytes are numbered from 1 up, so no value repeats and a row read from a wrong
    // offset cannot match.
    for (size_t i = 0; i < 2 * c.stride; ++i) pixels.U8(static_cast<uint32_t>(i + 1));
    const LoadOutcome out =
        RunLoad(Windows40(c.width, 2, c.bpp, 0, c.bpp <= 8 ? GreyPalette(1u << c.bpp) : Bytes(), pixels));
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.rows.size(), 2u);
    // The second row is the one compared because its start depends on the row length; the first
    // would begin at the same byte with a wrong one.
    std::vector<uint8_t> second(pixels.vec().begin() + static_cast<long>(c.stride), pixels.vec().end());
    EXPECT_EQ(out.rows[1].bytes, second);
  }
}

// Green loses its lowest bit and red and green move down one place, while blue stays. 0x0020 is
// that lowest green bit alone and becomes 0; 0x8421 has red 16, green 33, blue 1 and becomes 16,
// 16, 1, which is 0x4201.
TEST(LoadRows, A565ImageIsDeliveredAs555) {
  const InfoFields f{40, 6, 1, 16, 3};  // 12 bytes a row: every word below, one row
  // With compression 3 the red, green and blue masks stand between the header and the pixels.
  Bytes rest = Bytes().U32(0xF800).U32(0x07E0).U32(0x001F);
  rest.U16(0xFFFF).U16(0xF800).U16(0x07E0).U16(0x001F).U16(0x0020).U16(0x8421);
  const LoadOutcome out = RunLoad(BitmapFile(InfoHeader(f), rest));
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(out.rows[0].bytes, Bytes().U16(0x7FFF).U16(0x7C00).U16(0x03E0).U16(0x001F).U16(0).U16(0x4201).vec());
}

// Comparing the expected values shows the bits: 0x04 on the first row, 0x08 on the last, 0x20 on
// rows that are not run-length coded. A single row is both first and last, so 0x23 becomes 0x2F.
TEST(LoadRows, FlagsMarkFirstAndLastRowsAndStoredData) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> flags;
  } cases[] = {
      {"one stored row", Windows40(4, 1, 24, 0, Bytes(), Bytes().Zeros(12)), {0x2F}},
      {"one RLE8 row", Windows40(4, 1, 8, 1, GreyPalette(256), Bytes{0, 1}), {0x0F}},
      {"three stored rows", Windows40(1, 3, 8, 0, GreyPalette(256), Bytes().Zeros(12)), {0x27, 0x23, 0x2B}},
      {"three RLE4 rows", Windows40(1, 3, 4, 2, GreyPalette(16), Bytes{0, 1}), {0x07, 0x03, 0x0B}},
      {"bit-field rows count as stored",
       BitmapFile(InfoHeader(InfoFields{40, 1, 2, 32, 3}), Bytes().U32(0xFF0000).U32(0xFF00).U32(0xFF).Zeros(8)),
       {0x27, 0x2B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadOutcome out = RunLoad(c.file);
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.rows.size(), c.flags.size());
    for (size_t i = 0; i < c.flags.size(); ++i) {
      EXPECT_EQ(out.rows[i].flags, c.flags[i]) << "row " << i;
      // The index counts deliveries from 0 in stored order.
      EXPECT_EQ(out.rows[i].index, static_cast<int32_t>(i));
    }
  }
}

// An answer of 1 lets the load go on; the values tried here, positive 77 included, end it and come
// back unchanged as its result. The file has six rows, so a load that missed the stop would
// deliver more than three.
TEST(LoadRows, CallbackAnswerStopsTheLoadAndIsReturned) {
  const Bytes file = Windows40(2, 6, 24, 0, Bytes(), Bytes().Zeros(48));
  for (int32_t value : {0, -1, 77, -12345}) {
    SCOPED_TRACE(value);
    LoadOptions o;
    o.stopAfter = 3;
    o.stopValue = value;
    const LoadOutcome out = RunLoad(file, o);
    EXPECT_EQ(out.result, value);
    EXPECT_EQ(out.rows.size(), 3u);
    // A load stopped half way must still give back its memory blocks and its file.
    EXPECT_EQ(out.afterRelease.liveBlocks, 0);
    EXPECT_EQ(out.afterRelease.openFiles, 0);
  }
}

// Stored rows are read over the last row without clearing it. Row 2 receives 9 10 and keeps 7 8
// from row 1, row 3 receives nothing and repeats row 2, and the load still succeeds. Run-length
// rows differ: their missing columns come out 0.
TEST(LoadRows, StoredRowsCutShortKeepThePreviousRowsBytes) {
  // Four rows of 4 bytes; the file ends two bytes into the third.
  const Bytes file = Windows40(4, 4, 8, 0, GreyPalette(256), Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Buffers of 1 and 3 bytes make the data end at different points of a refill; 4096 takes all ten
  // pixel bytes at once.
  for (uint32_t size : {1u, 3u, 4096u}) {
    SCOPED_TRACE(size);
    LoadOptions o;
    o.readBufferSize = size;
    ExpectRows(RunLoad(file, o), {V({1, 2, 3, 4}), V({5, 6, 7, 8}), V({9, 10, 7, 8}), V({9, 10, 7, 8})});
  }
}

// Rows of `height` x 4 bytes (8 bits, width 4) whose first byte is the
// stored row's number.
Bytes NumberedRows(int32_t height) {
  Bytes pixels;
  // The number is a single byte, so rows can be told apart up to a height of 256; the tallest
  // image here has 100.
  for (int32_t y = 0; y < height; ++y) pixels.U8(static_cast<uint32_t>(y)).U8(0xAA).U8(0xBB).U8(0xCC);
  return pixels;
}

// Top row first, the band starts at firstRow. Bottom row first, it starts at height - topOffset -
// count: 100 - 10 - 20 = 70, and 8 - 0 - 3 = 5.
TEST(LoadRows, BandsOfStoredRowsInBothRowOrders) {
  struct Case {
    const char* name;
    int32_t height;  // negative: top row first
    // Each row order uses one of the two positions; the 99 in the first two cases sits in the one
    // that must be ignored.
    int32_t firstRow, topOffset, count;
    int32_t wantFirst, wantCount;
  } cases[] = {
      {"top row first: band from row 5", -20, 5, 99, 3, 5, 3},
      {"bottom row first: 10 rows above a band of 20", 100, 99, 10, 20, 70, 20},
      {"top row first: band from row 0 starts the file", -8, 0, 0, 2, 0, 2},
      {"bottom row first: band at the top ends the file", 8, 0, 0, 3, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t rows = c.height < 0 ? -c.height : c.height;
    LoadOptions o;
    o.bandOnly = 1;
    o.bandFirstRow = c.firstRow;
    o.bandTopOffset = c.topOffset;
    o.bandRowCount = c.count;
    const LoadOutcome out = RunLoad(Windows40(4, c.height, 8, 0, GreyPalette(256), NumberedRows(rows)), o);
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.rows.size(), static_cast<size_t>(c.wantCount));
    for (int32_t i = 0; i < c.wantCount; ++i) {
      const DeliveredRow& r = out.rows[static_cast<size_t>(i)];
      EXPECT_EQ(r.bytes[0], c.wantFirst + i);
      // The index is relative to the band, not to the image.
      EXPECT_EQ(r.index, i);
      // The two flags have different bases: first means stored row 0 of the image, so a band from
      // row 70 has no such row, while last means the final row of the band.
      EXPECT_EQ((r.flags & ROWF_FIRST) != 0, c.wantFirst + i == 0);
      EXPECT_EQ((r.flags & ROWF_LAST) != 0, i == c.wantCount - 1);
    }
  }
}

// Coded rows have no fixed length, so the start of a row is known only after decoding those before
// it. The request for one row is therefore not applied, and all three arrive with the flags of a
// whole load.
TEST(LoadRows, BandsOfRunLengthDataDeliverEveryRow) {
  LoadOptions o;
  o.bandOnly = 1;
  o.bandFirstRow = 1;
  o.bandRowCount = 1;
  const LoadOutcome out =
      RunLoad(Windows40(4, -3, 8, 1, GreyPalette(256), Bytes{1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 1}), o);
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.rows.size(), 3u);
  EXPECT_EQ(out.rows[2].bytes, V({3, 0, 0, 0}));
  EXPECT_EQ(out.rows[0].flags, 0x07u);
}

TEST(LoadRows, ReadAheadSizesGiveTheSameRows) {
  // Stored and run-length rows across many refills of small buffers.
  Bytes pixels;
  // Width 37 pads to 40 bytes, so 40 rows take 37 * 40 pixels plus 3 pad bytes each; this loop
  // supplies 1480 bytes and the rows past them test the end of the data too.
  for (int i = 0; i < 37 * 40; ++i) pixels.U8(static_cast<uint32_t>(i * 13));
  Bytes rle;
  // Twelve bytes a row: a run of 3, an absolute run of 3 with its pad, a run of two zeros and an
  // end of line. The first run carries the row number, so rows cannot be swapped unnoticed.
  for (int y = 0; y < 40; ++y) rle.Append({3, static_cast<uint8_t>(y), 0, 3, 1, 2, 3, 0, 2, 0, 0, 0});
  const Bytes files[] = {Windows40(37, 40, 8, 0, GreyPalette(256), pixels),
                         Windows40(37, 40, 8, 1, GreyPalette(256), rle)};
  for (const Bytes& file : files) {
    LoadOptions big;
    // One megabyte takes the whole file in a single fill, which makes this load the yardstick for
    // the small buffers.
    big.readBufferSize = 1 << 20;
    const LoadOutcome want = RunLoad(file, big);
    ASSERT_EQ(want.result, 1);
    // The smallest sizes split packets and even a count from its value; 40 is exactly one stored
    // row.
    for (uint32_t size : {1u, 2u, 3u, 7u, 40u, 1024u}) {
      SCOPED_TRACE(size);
      LoadOptions o;
      o.readBufferSize = size;
      const LoadOutcome out = RunLoad(file, o);
      ASSERT_EQ(out.result, 1);
      ASSERT_EQ(out.rows.size(), want.rows.size());
      for (size_t i = 0; i < out.rows.size(); ++i) EXPECT_EQ(out.rows[i].bytes, want.rows[i].bytes) << i;
    }
  }
}

}  // namespace
