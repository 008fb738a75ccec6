// bmpf's own readers on bytes in memory, through the tool's library: the
// icon directory, the row check, the pixel limit and the sheet's size; and
// the hot spot in a page's file name.
#include <gtest/gtest.h>

#include <string>

#include "pixels/contact_sheet.h"
#include "pixels/pixel_limit.h"
#include "read/icon_directory.h"
#include "read/missing_rows.h"
#include "read/page_name.h"
#include "support/byte_builder.h"

namespace {

using bmpf_test::Bytes;
using namespace bmpf_tool;

// An icon header listing `listed` pages, followed by `written` entries that
// all point at `bytes` bytes at `offset`.
Bytes IconDirectoryBytes(uint32_t listed, uint32_t written, uint32_t bytes, uint32_t offset) {
  Bytes b;
  b.U16(0).U16(kIconTypeIcon).U16(listed);
  for (uint32_t i = 0; i < written; ++i) b.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32).U32(bytes).U32(offset);
  return b;
}

// A PNG stream's signature and an indexed 1 x 1 IHDR (checksums are not
// looked at by the directory reader), then `chunks`.
Bytes PngPage(const Bytes& chunks) {
  Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  b.Append({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0}).Zeros(4);
  return b.Append(chunks);
}

// A chunk header: its big-endian length and type (the data follows).
Bytes ChunkHead(uint32_t length, const char* type) {
  Bytes b{static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length)};
  for (int i = 0; i < 4; ++i) b.U8(static_cast<uint8_t>(type[i]));
  return b;
}

// A Windows bitmap of an 8-bit grey palette (or none past 8 bits) whose
// pixel data is `pixels`.
Bytes Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& pixels) {
  const uint32_t palette = bits <= 8 ? 4u << bits : 0;
  const uint32_t offset = 14 + 40 + palette;
  Bytes b{'B', 'M'};
  b.U32(offset + static_cast<uint32_t>(pixels.size())).U32(0).U32(offset);
  b.U32(40).I32(width).I32(height).U16(1).U16(bits).U32(compression).U32(0).U32(0).U32(0).U32(0).U32(0);
  return b.Zeros(palette).Append(pixels);
}

RowCheck Rows(const Bytes& file, bool walk) {
  return CheckRows(MemoryBytes(file.data(), file.size()), IconDirectory(), 1, walk);
}

TEST(IconDirectoryReader, ReadsOnlyTheEntriesInsideTheFile) {
  const Bytes file = IconDirectoryBytes(65535, 2, 8, 38).Zeros(8);
  const IconDirectory dir = ReadIconDirectory(MemoryBytes(file.data(), file.size()));
  EXPECT_EQ(dir.listed, 65535u);
  ASSERT_EQ(dir.entries.size(), 2u);
  EXPECT_EQ(CutShortWords(dir), "a broken icon: its page list is cut short (65535 pages listed, 2 in the file)");
  EXPECT_EQ(DirectoryFault(dir, file.size()), "its page list is cut short");
}

TEST(IconDirectoryReader, FindsAPngPagePaletteAndStopsOnAnyChunkChain) {
  struct Case {
    const char* what;
    Bytes chunks;
    uint32_t palette;
  } cases[] = {
      {"palette after IHDR", ChunkHead(9, "PLTE").Zeros(13), 3},
      {"a text chunk, then the palette", ChunkHead(2, "tEXt").Zeros(6).Append(ChunkHead(6, "PLTE")).Zeros(10), 2},
      {"a length that wraps 12 + length to 0", ChunkHead(0xFFFFFFF4u, "tEXt").Zeros(8), 0},
      {"a length that reaches back before IHDR", ChunkHead(0xFFFFFFD8u, "tEXt").Zeros(8), 0},
      {"image data before any palette", ChunkHead(2, "IDAT").Zeros(6).Append(ChunkHead(3, "PLTE")).Zeros(7), 0},
  };
  for (const Case& c : cases) {
    const Bytes page = PngPage(c.chunks);
    const Bytes file = IconDirectoryBytes(1, 1, static_cast<uint32_t>(page.size()), 22).Append(page);
    const IconDirectory dir = ReadIconDirectory(MemoryBytes(file.data(), file.size()));
    ASSERT_EQ(dir.entries.size(), 1u) << c.what;
    EXPECT_TRUE(dir.entries[0].png) << c.what;
    EXPECT_EQ(dir.entries[0].paletteSize, c.palette) << c.what;
    EXPECT_EQ(DirectoryFault(dir, file.size()), "") << c.what;
  }
}

TEST(IconDirectoryReader, APageThatClaimsMoreThanTheFileIsAFault) {
  const Bytes file = IconDirectoryBytes(1, 1, 0xFFFFFFF0u, 22).Append(PngPage(Bytes()));
  const IconDirectory dir = ReadIconDirectory(MemoryBytes(file.data(), file.size()));
  ASSERT_EQ(dir.entries.size(), 1u);
  EXPECT_EQ(DirectoryFault(dir, file.size()), "page 1 lies outside the file");
}

TEST(RowCheck, CountsStoredRowsFromTheFileSize) {
  // 4 x 10 at 8 bits: 4 bytes a row.
  struct Case {
    size_t bytes;
    uint64_t missing;
    bool noData;
  } cases[] = {{40, 0, false}, {12, 7, false}, {14, 7, false}, {3, 10, true}, {0, 10, true}};
  for (const Case& c : cases) {
    const RowCheck rows = Rows(Bitmap(4, 10, 8, 0, Bytes().Zeros(c.bytes)), false);
    EXPECT_EQ(rows.rows, 10u) << c.bytes;
    EXPECT_EQ(rows.missing, c.missing) << c.bytes;
    EXPECT_EQ(rows.NoData(), c.noData) << c.bytes;
  }
  const RowCheck topDown = Rows(Bitmap(4, -10, 8, 0, Bytes().Zeros(20)), false);
  EXPECT_EQ(topDown.missing, 5u);
}

TEST(RowCheck, WalksRunLengthDataOnlyWhenAsked) {
  const Bytes threeLines = Bytes{2, 7, 0, 0, 2, 7, 0, 0, 2, 7, 0, 0};
  const Bytes ended = Bytes{2, 7, 0, 0, 0, 1};
  EXPECT_EQ(Rows(Bitmap(4, 10, 8, 1, threeLines), true).missing, 7u);
  EXPECT_EQ(Rows(Bitmap(4, 10, 8, 1, threeLines), false).missing, 0u);  // not walked
  EXPECT_EQ(Rows(Bitmap(4, 10, 8, 1, ended), true).missing, 0u);       // the end-of-bitmap mark
  // Data that starts at the file's end is missing either way.
  EXPECT_TRUE(Rows(Bitmap(4, 10, 8, 1, Bytes()), false).NoData());
  EXPECT_TRUE(Rows(Bitmap(4, 10, 8, 1, Bytes()), true).NoData());
}

TEST(RowCheck, AnIconPageWithoutItsMaskStillHasPixelData) {
  // A 1-bit 8 x 4 page: 4 colour rows of 4 bytes, then 4 mask rows.
  Bytes page;
  page.U32(40).I32(8).I32(8).U16(1).U16(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Zeros(8).Zeros(16);
  const Bytes file = IconDirectoryBytes(1, 1, static_cast<uint32_t>(page.size()), 22).Append(page);
  const MemoryBytes bytes(file.data(), file.size());
  const RowCheck rows = CheckRows(bytes, ReadIconDirectory(bytes), 1, false);
  EXPECT_EQ(rows.missing, 4u);
  EXPECT_TRUE(rows.mask);
  EXPECT_FALSE(rows.NoData());
  EXPECT_EQ(rows.Words(), "the icon mask ends early: 4 of 4 rows are missing (loaded blank)");
}

class PixelLimitTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPixelLimit(kDefaultPixelLimit); }
};

TEST_F(PixelLimitTest, RefusesPastTheLimitAndPastTheAddressSpace) {
  EXPECT_EQ(CheckPixels(16384, 8192), "");
  EXPECT_EQ(CheckPixels(16384, 8193),
            "image of 16384 x 8193 is over the limit of 134217728 pixels; --max-pixels raises it");
  EXPECT_NE(CheckPixels(0xFFFFFFFFu, 0xFFFFFFFFu), "");  // the product fits in 64 bits
  SetPixelLimit(0);
  EXPECT_EQ(CheckPixels(16384, 8193), "");
  EXPECT_EQ(CheckPixels(65535, 65535), "image of 65535 x 65535 is too large for the memory of this program");
}

TEST_F(PixelLimitTest, ASheetIsSizedIn64Bits) {
  // Side by side, a 32768 x 1 and a 1 x 32768 page need a canvas whose
  // RGBA size wraps to nearly nothing in 32 bits.
  const std::vector<CellSize> wrap = {{32768, 1, SheetLabel(32768, 1, 1)}, {1, 32768, SheetLabel(1, 32768, 1)}};
  EXPECT_NE(CheckSheet(wrap).find("is over the limit"), std::string::npos);
  SetPixelLimit(0);
  EXPECT_NE(CheckSheet(wrap).find("too large for the memory"), std::string::npos);

  std::vector<SheetCell> cells(2);
  for (SheetCell& c : cells) {
    c.image.width = c.image.height = 2;
    c.image.pixels.assign(16, 255);
    c.label = SheetLabel(2, 2, 8);
  }
  RgbaImage sheet;
  ASSERT_EQ(DrawSheet(cells, &sheet), "");
  EXPECT_EQ(CheckSheet({{2, 2, cells[0].label}, {2, 2, cells[1].label}}), "");
  EXPECT_EQ(sheet.pixels.size(), size_t{sheet.width} * sheet.height * 4);
}

TEST(PageName, ReadsTheHotSpotExtractWritesIntoAName) {
  struct Case {
    const char* path;
    bool found;
    uint32_t x, y;
  };
  const Case cases[] = {
      {"pages/pointer-1-32x32-hotspot3,5.png", true, 3, 5},
      {"pointer-2-48x48-hotspot65535,0.PNG", true, 65535, 0},
      {"dir.v2/a-hotspot10,20", true, 10, 20},      // no extension; a dot in a folder
      {"a-hotspot1,2-hotspot7,8.png", true, 7, 8},  // the last one
      {"pages/app-1-16x16.png", false, 0, 0},       // an icon page
      {"a-hotspot65536,0.png", false, 0, 0},        // past 16 bits
      {"a-hotspot-1,2.png", false, 0, 0},           // a sign
      {"a-hotspot1,.png", false, 0, 0},             // no Y
      {"a-hotspot1,2x.png", false, 0, 0},           // more after Y
      {"a-hotspot99999999999,1.png", false, 0, 0},  // would wrap
      {"a-hotspot3,5/pointer.png", false, 0, 0},    // in a folder's name only
  };
  for (const Case& c : cases) {
    HotSpot h{99, 99};
    EXPECT_EQ(HotSpotFromName(c.path, &h), c.found) << c.path;
    if (c.found) {
      EXPECT_EQ(h.x, c.x) << c.path;
      EXPECT_EQ(h.y, c.y) << c.path;
    } else {
      EXPECT_EQ(h.x, 99u) << c.path << ": left as it was";
    }
  }
}

}  // namespace
