// Every allocation and every seek of a load failing in turn: the load ends
// with the right code (or, where the module goes on without, the same rows)
// and gives back every file, block, bitmap and palette.
#include <gtest/gtest.h>

#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// A file and the options to load it with. Empty options mean the defaults, with the file's own
// header deciding the format.
struct Fixture {
  const char* name;
  Bytes file;
  LoadOptions options;
};

// Describes bits without a header. Up to 8 bits the colour count is 2 to the depth, so 8 gives
// 256; deeper formats get 0. The offset is switched on even when it is 0.
LoadOptions Headerless(int32_t format, int32_t bpp, int32_t width, int32_t height, uint32_t offset) {
  LoadOptions o;
  o.format = format;
  o.bitsPerPixel = bpp;
  o.width = width;
  o.height = height;
  o.colorCount = bpp <= 8 ? 1 << bpp : 0;
  o.useDataOffset = 1;
  o.dataOffset = offset;
  return o;
}

std::vector<Fixture> Fixtures() {
  IconImage icon = PlainIconImage(16, 16, 4);
  Bytes iconBody = GreyPalette(16);
  for (int i = 0; i < 16 * 8; ++i) iconBody.U8(static_cast<uint32_t>(i));
  // Each mask row starts with its own number followed by 0xFF, so rows taken from the wrong place
  // would differ from the clean run's mask.
  for (int i = 0; i < 16; ++i) iconBody.U32(0x0000FF00u | static_cast<uint32_t>(i));
  icon.body = iconBody;
  Bytes core;
  for (uint32_t i = 0; i < 256; ++i) core.U8(i).U8(255 - i).U8(7);
  core.Append({1, 2, 3, 4, 5, 6, 7, 8});
  InfoFields os2v2;
  os2v2.size = 64;
  os2v2.width = 3;
  os2v2.height = 2;
  os2v2.bitsPerPixel = 4;
  return {
      {"24-bit bitmap", Windows40(3, 3, 24, 0, Bytes(), Bytes().Zeros(36).PutU32(0, 0x01020304)), {}},
      {"OS/2 1.x 8-bit", BitmapFile(CoreHeader(4, 2, 8), core), {}},
      {"64-byte header 4-bit",
       BitmapFile(InfoHeader(os2v2), GreyPalette(16).Append({0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0})),
       {}},
      {"icon with mask", IconFile(1, {icon}), {}},
      {"RLE8", Windows40(4, 3, 8, 1, GreyPalette(256), Bytes{4, 9, 0, 0, 0, 2, 1, 1, 1, 8, 0, 1}), {}},
      {"RLE4", Windows40(5, 2, 4, 2, GreyPalette(16), Bytes{5, 0x9A, 0, 0, 0, 3, 0x12, 0x30, 0, 1}), {}},
      {"bitmap array", BitmapArray(Windows40(1, 2, 24, 0, Bytes(), Bytes{1, 2, 3, 0, 4, 5, 6, 0})), {}},
      {"top-row-first band", Windows40(1, -6, 24, 0, Bytes(), Bytes().Zeros(24).PutU32(8, 0x00ABCDEF)),
       [] {
         // Loads part of a file with 4-byte rows. The nonzero pixel sits at byte 8, the start of
         // stored row 2 counting from 0. Skipping to the band costs a seek that the seek test
         // leaves out.
         LoadOptions o;
         o.bandOnly = 1;
         o.bandFirstRow = 2;
         o.bandRowCount = 2;
         return o;
       }()},
      {"headerless RLE8", Bytes{0, 0, 3, 4, 0, 1}, Headerless(FMT_DIB_RLE8, 8, 4, 2, 2)},
  };
}

void ExpectAllGivenBack(const LoadOutcome& out) {
  EXPECT_EQ(out.afterRelease.openFiles, 0);
  EXPECT_EQ(out.afterRelease.liveBlocks, 0);
  EXPECT_EQ(out.afterRelease.liveBitmaps, 0);
  EXPECT_EQ(out.afterRelease.livePalettes, 0);
}

void ExpectSameRows(const LoadOutcome& out, const LoadOutcome& want) {
  // A failed assertion leaves this helper, not the test that called it, but it keeps the loop from
  // indexing past the shorter list.
  ASSERT_EQ(out.rows.size(), want.rows.size());
  for (size_t i = 0; i < out.rows.size(); ++i) {
    EXPECT_EQ(out.rows[i].bytes, want.rows[i].bytes) << "row " << i;
    EXPECT_EQ(out.rows[i].flags, want.rows[i].flags) << "row " << i;
  }
}

// A clean run first counts the allocations, then the load is repeated once for each, failing
// number n, counted from 1. The count must be above 0, or the loop would pass without testing
// anything.
TEST(LoadFaults, EveryAllocationFailingInTurn) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const LoadOutcome want = RunLoad(f.file, f.options);
    ASSERT_EQ(want.result, 1);
    ExpectAllGivenBack(want);
    ASSERT_GT(want.counters.allocations, 0);
    for (int32_t n = 1; n <= want.counters.allocations; ++n) {
      SCOPED_TRACE(n);
      LoadOptions o = f.options;
      o.failAllocation = n;
      const LoadOutcome out = RunLoad(f.file, o);
      // Checked before the result is looked at, since a load that succeeds with less memory has to
      // give everything back too.
      ExpectAllGivenBack(out);
      if (out.result == 1) {
        // A smaller read-ahead buffer, or an image left without its mask.
        ExpectSameRows(out, want);
        EXPECT_TRUE(out.mask.empty() || out.mask == want.mask);
      } else {
        EXPECT_EQ(out.result, BMPF_ERR_NO_MEMORY);
        // Memory has to run out before the first row, so a caller never gets part of an image
        // together with this error.
        EXPECT_TRUE(out.rows.empty());
      }
    }
  }
}

TEST(LoadFaults, EverySeekFailingInTurnGivesMinus4) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const LoadOutcome want = RunLoad(f.file, f.options);
    ASSERT_EQ(want.result, 1);
    ASSERT_GT(want.counters.seeks, 0);
    // The band's skip forward is the one seek whose answer does not matter.
    const int32_t checked = want.counters.seeks - (f.options.bandOnly ? 1 : 0);
    // Stopping one short for the band relies on its skip being the last seek of the load. A seek
    // added after it would shift the numbers and leave the wrong one untested.
    for (int32_t n = 1; n <= checked; ++n) {
      SCOPED_TRACE(n);
      LoadOptions o = f.options;
      o.failSeek = n;
      const LoadOutcome out = RunLoad(f.file, o);
      EXPECT_EQ(out.result, BMPF_ERR_SEEK);
      EXPECT_TRUE(out.rows.empty());
      ExpectAllGivenBack(out);
    }
  }
}

}  // namespace
