// bmpf's own readers on bytes in memory, through the tool's library: the
// icon directory, the row check, bit-field and alpha pixels, the pixel limit
// and the sheet's size; and the hot spot in a page's file name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "pixels/contact_sheet.h"
#include "pixels/memory_budget.h"
#include "pixels/pixel_limit.h"
#include "read/icon_directory.h"
#include "read/input_image.h"
#include "read/masked_pixels.h"
#include "read/missing_rows.h"
#include "read/page_name.h"
#include "report/messages.h"
#include "support/byte_builder.h"
#include "support/temp_files.h"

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
  const MemoryBytes bytes(file.data(), file.size());
  return CheckRows(bytes, DescribeInput(bytes), 1, walk);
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
  // A stream without its end: the entry's count is all there is to go by.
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
  const RowCheck rows = CheckRows(bytes, DescribeInput(bytes), 1, false);
  EXPECT_EQ(rows.missing, 4u);
  EXPECT_TRUE(rows.mask);
  EXPECT_FALSE(rows.NoData());
  EXPECT_EQ(rows.Words(), "the icon mask ends early: 4 of 4 rows are missing (loaded blank)");
}

// A 16- or 32-bit Windows bitmap of a `headerSize`-byte header whose masks
// (red, green, blue, alpha) sit where that header and the compression keep
// them: in the header from 52 bytes on, else after it (alpha only with
// compression 6).
Bytes MaskedBitmap(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                   std::vector<uint32_t> masks, const Bytes& pixels) {
  Bytes info;
  info.U32(headerSize).I32(width).I32(height).U16(1).U16(bits).U32(compression).Zeros(20);
  Bytes after;
  if (headerSize >= 52) {
    for (uint32_t m : masks) info.U32(m);
  } else if (compression != 0) {
    for (size_t i = 0; i < (compression == 6 ? 4u : 3u); ++i) after.U32(masks[i]);
  }
  info.Resize(headerSize);
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + after.size());
  Bytes b{'B', 'M'};
  b.U32(offset + static_cast<uint32_t>(pixels.size())).U32(0).U32(offset);
  return b.Append(info).Append(after).Append(pixels);
}

// The layout, the decoded pixels and what the alpha was, of one file.
struct Decoded {
  std::string fault, error;
  MaskedLayout layout;
  RgbaImage image;
  AlphaUse use = AlphaUse::kNone;
};

Decoded Decode(const Bytes& file) {
  Decoded d;
  const MemoryBytes bytes(file.data(), file.size());
  d.fault = ReadMaskedLayout(DescribeInput(bytes), &d.layout);
  if (d.fault.empty() && d.layout.present) d.error = DecodeMaskedPixels(bytes, d.layout, &d.image, &d.use);
  return d;
}

std::vector<uint8_t> V(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(MaskedPixels, ScalesEveryChannelWidthOverTheFullRange) {
  // One pixel each; bmpf rounds v * 255 / (2^n - 1), so a channel's largest
  // value gives 255 whatever its width.
  struct Case {
    const char* what;
    uint32_t header;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint32_t pixel;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"4-4-4-4: 15, 8, 1, 3 of 4 bits", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x3F81, V({255, 136, 17, 51})},
      {"2-3-1 without alpha", 40, 16, 3, {0x30, 0x0E, 0x01, 0}, 0x3B, V({255, 182, 255, 255})},
      {"1-9-2 with 4 bits of alpha", 124, 16, 3, {0x800, 0x1FF, 0x600, 0xF000}, 0x7B00, V({255, 128, 85, 119})},
      {"10-10-10-2", 124, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, 0x7FF00200u, V({255, 0, 128, 85})},
      {"7-18-7: a channel past 16 bits", 40, 32, 3, {0xFE000000, 0x1FFFF80, 0x7F}, 0x00000001u | (131072u << 7),
       V({0, 128, 2, 255})},
      {"8-8-0: no blue mask", 40, 16, 3, {0xFF00, 0xFF, 0}, 0x1234, V({0x12, 0x34, 0, 255})},
      {"alpha bit fields after a 40-byte header", 40, 32, 6, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x80112233u,
       V({0x33, 0x22, 0x11, 0x80})},
      {"masks in a 52-byte header, no alpha there", 52, 32, 3, {0xFF000000, 0xFF00, 0xFF}, 0x11002233u,
       V({0x11, 0x22, 0x33, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> masks = c.masks;
    masks.resize(4, 0);
    Bytes pixel;
    c.bits == 16 ? pixel.U16(c.pixel).U16(0) : pixel.U32(c.pixel);
    const Decoded d = Decode(MaskedBitmap(c.header, 1, 1, c.bits, c.compression, masks, pixel));
    ASSERT_EQ(d.fault, "");
    ASSERT_TRUE(d.layout.present);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.image.pixels, c.rgba);
  }
}

TEST(MaskedPixels, AlphaIsUsedUnlessItSaysNothing) {
  // 2 x 2 at 32 bits, blue 0x10 + pixel; the alpha (or fourth) bytes vary.
  struct Case {
    const char* what;
    uint32_t header, compression;
    std::vector<uint8_t> fourth;
    AlphaUse use;
    std::vector<uint8_t> alpha;  // top row first
  } cases[] = {
      {"an alpha mask", 124, 3, V({0, 64, 128, 255}), AlphaUse::kUsed, V({128, 255, 0, 64})},
      {"an alpha mask of one value is that value", 124, 3, V({128, 128, 128, 128}), AlphaUse::kUsed,
       V({128, 128, 128, 128})},
      {"an alpha mask 0 in every pixel: opaque", 124, 3, V({0, 0, 0, 0}), AlphaUse::kUnused, V({255, 255, 255, 255})},
      {"uncompressed, fourth bytes that vary", 40, 0, V({0, 0, 0, 1}), AlphaUse::kUsed, V({0, 1, 0, 0})},
      {"uncompressed under a V5 header", 124, 0, V({9, 0, 0, 0}), AlphaUse::kUsed, V({0, 0, 9, 0})},
      {"uncompressed, fourth bytes all 0: opaque", 40, 0, V({0, 0, 0, 0}), AlphaUse::kNone, V({255, 255, 255, 255})},
      {"uncompressed, fourth bytes all 128: opaque", 40, 0, V({128, 128, 128, 128}), AlphaUse::kNone,
       V({255, 255, 255, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pixels;
    for (uint8_t i = 0; i < 4; ++i) pixels.U8(0x10 + i).U8(0).U8(0).U8(c.fourth[i]);
    const Bytes file = MaskedBitmap(c.header, 2, 2, 32, c.compression, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, pixels);
    const Decoded d = Decode(file);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.use, c.use);
    std::vector<uint8_t> alpha, blue;
    for (size_t i = 0; i < d.image.pixels.size(); i += 4) {
      blue.push_back(d.image.pixels[i + 2]);
      alpha.push_back(d.image.pixels[i + 3]);
    }
    EXPECT_EQ(blue, V({0x12, 0x13, 0x10, 0x11})) << "bottom row first";
    EXPECT_EQ(alpha, c.alpha);
    // The same alpha alone over colours from elsewhere, and from a scan.
    const MemoryBytes bytes(file.data(), file.size());
    RgbaImage colours = d.image;
    for (size_t i = 3; i < colours.pixels.size(); i += 4) colours.pixels[i] = 7;
    EXPECT_EQ(TakeAlpha(bytes, d.layout, &colours), c.use);
    EXPECT_EQ(colours.pixels, d.image.pixels);
    EXPECT_EQ(ScanAlpha(bytes, d.layout), c.use);
  }
}

TEST(MaskedPixels, RefusesMasksItCannotReadNamingThem) {
  struct Case {
    const char* what;
    uint32_t header;
    uint16_t bits;
    std::vector<uint32_t> masks;
    const char* words;
  } cases[] = {
      {"overlap", 40, 16, {0x0F00, 0x01F0, 0x000F, 0},
       "bit-field masks bmpf cannot read (red 0x0F00, green 0x01F0, blue 0x000F): red and green share bits"},
      {"alpha over a colour", 124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF},
       "bit-field masks bmpf cannot read (red 0x00FF0000, green 0x0000FF00, blue 0x000000FF, alpha 0x000000FF): blue "
       "and alpha share bits"},
      {"a gap", 40, 32, {0xF0F000, 0xFF00, 0xFF, 0},
       "bit-field masks bmpf cannot read (red 0x00F0F000, green 0x0000FF00, blue 0x000000FF): red is not one run of "
       "bits"},
      {"past 16 bits", 56, 16, {0x7C00, 0x3E0, 0x1F, 0x18000},
       "bit-field masks bmpf cannot read (red 0x7C00, green 0x03E0, blue 0x001F, alpha 0x18000): alpha reaches past "
       "the 16 bits of a pixel"},
      {"no colour", 40, 32, {0, 0, 0, 0},
       "bit-field masks bmpf cannot read (red 0x00000000, green 0x00000000, blue 0x00000000): no colour mask is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(MaskedBitmap(c.header, 1, 1, c.bits, 3, c.masks, Bytes().Zeros(4))).fault, c.words);
  }
  const Bytes cut = MaskedBitmap(40, 1, 1, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Bytes()).Resize(14 + 40 + 10);
  EXPECT_EQ(Decode(cut).fault, "the bit-field masks are cut short");
  // Files the reader leaves to the module: 24 bits, run-length data, the
  // OS/2 2.x header (whose compression 3 is Huffman coding).
  for (const Bytes& other : {MaskedBitmap(40, 1, 1, 24, 0, {}, Bytes().Zeros(4)),
                             MaskedBitmap(40, 1, 1, 16, 1, {0, 0, 0}, Bytes().Zeros(4)),
                             MaskedBitmap(64, 1, 1, 16, 3, {}, Bytes().Zeros(4))}) {
    const Decoded d = Decode(other);
    EXPECT_EQ(d.fault, "");
    EXPECT_FALSE(d.layout.present);
  }
}

TEST(MaskedPixels, TopDownRowsMissingRowsAndThePixelLimit) {
  // 1 x 3 of 4-4-4-4, top row first; the file ends inside the last row.
  const std::vector<uint32_t> masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
  const Bytes rows = Bytes().U16(0xF000).U16(0).U16(0x8F00).U16(0).U8(0xFF);
  const Decoded d = Decode(MaskedBitmap(124, 1, -3, 16, 3, masks, rows));
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.image.pixels, V({0, 0, 0, 255, 255, 0, 0, 136, 0, 0, 0, 0})) << "the missing row is blank";
  EXPECT_EQ(d.use, AlphaUse::kUsed);
  EXPECT_EQ(Decode(MaskedBitmap(124, 1, -3, 16, 3, masks, Bytes().U8(1))).error, "the file has no pixel data");
  SetPixelLimit(2);
  EXPECT_EQ(Decode(MaskedBitmap(124, 1, -3, 16, 3, masks, rows)).error,
            "image of 1 x 3 is over the limit of 2 pixels; --max-pixels raises it");
  SetPixelLimit(kDefaultPixelLimit);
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

TEST(MemoryBudget, BlankRowsStayWithinTheFloorOrFourTimesTheRowsHeld) {
  // 1024 pixels a row: 4 KB of RGBA, so the floor is 4096 blank rows.
  struct Case {
    const char* name;
    uint64_t rows, missing;
    bool loads;
  } cases[] = {
      {"nothing missing", 1u << 20, 0, true},
      {"blank rows up to the floor", 1u << 20, 4096, true},
      {"one row past the floor, few held", 4097 + 1000, 4097, false},
      {"four times the rows held", 5 * 8192, 4 * 8192, true},
      {"one row past four times", 5 * 8192, 4 * 8192 + 1, false},
      {"every row but one missing", 1u << 26, (1u << 26) - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckBlankRows(1024, c.rows, c.missing).empty(), c.loads);
  }
  EXPECT_EQ(CheckBlankRows(2, 67108864, 67108862),
            "the file holds 2 of its 67108864 rows: the missing rows would take 512 MB as blank rows, more than "
            "bmpf makes for rows a file lacks (16 MB, or 4 times those it holds)");
}

TEST(MemoryBudget, RunLengthDataPaintsAtMost255PixelsInTwoBytes) {
  // Each 2 bytes paint 255 pixels at most; the rest of the image is blank.
  struct Case {
    const char* name;
    uint64_t width, rows, bytes;
    bool loads;
  } cases[] = {
      {"every pixel can be painted", 4096, 4096, 4096 * 4096 / 255 * 2 + 2, true},
      {"blank pixels under 4 times those painted", 4096, 4096, 2 * 13200, true},
      {"blank pixels over 4 times those painted", 4096, 4096, 2 * 13100, false},
      {"16 MB of blank pixels, nothing painted", 4096, 1024, 0, true},
      {"past 16 MB of blank pixels", 4096, 1025, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckRunLengthData(c.width, c.rows, c.bytes).empty(), c.loads);
  }
  EXPECT_EQ(CheckRunLengthData(4096, 4096, 2), "a run-length file of 2 bytes paints at most 255 of its 4096 x 4096 "
            "pixels: the rest would take 64 MB as blank pixels, more than bmpf makes for pixels a file lacks "
            "(16 MB, or 4 times those it holds)");
}

TEST(MemoryBudget, CompressedDataMustBeAbleToHoldTheImage) {
  // Deflate makes at most 1032 bytes of each: a stream of zeros at zlib's
  // best comes close.
  EXPECT_EQ(CheckCompressedData(1000, 1000 * 1032), "");
  EXPECT_EQ(CheckCompressedData(0, 1032), "");
  EXPECT_EQ(CheckCompressedData(3200, 671088640),
            "the file is cut short: its 3200 bytes of image data cannot hold the 671088640 bytes its header asks for");
  EXPECT_NE(CheckCompressedData(1000, 1001 * 1032 + 1), "");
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

// An input is opened once and every read, the module's included, reads that
// open file: a file cut short after it was opened fails the load, --strict
// or not, and a file put in its place under its name is never read.
TEST(OpenInput, AFileCutShortAfterItWasOpenedFailsItsLoad) {
  // Bit-field bitmaps with alpha, which bmpf reads itself beside the module.
  for (const char* name : {"bmpf-held-input-cut-short-32bit-alpha.bmp", "bmpf-held-input-cut-short-16bit-4444.bmp"}) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(std::string(name) + (strict ? " --strict" : ""));
      Switches switches;
      switches.strict = strict;
      bmpf_test::TempDir dir;
      const std::string path = dir.Path("in.bmp");
      std::filesystem::copy_file(std::string(BMPF_TESTS_DIR) + "/regressions/" + name, path);
      const uint64_t size = std::filesystem::file_size(path);
      Input input;
      ASSERT_EQ(input.Open(path), "");
      SourceImage whole;
      ASSERT_EQ(LoadInputSource(input, 1, switches, &whole), "");
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
      SourceImage cut;
      EXPECT_EQ(LoadInputSource(input, 1, switches, &cut), "the file was cut short while it was read (" +
                                                               std::to_string(size) + " bytes, now " +
                                                               std::to_string(size / 2) + ")");
      EXPECT_EQ(cut.Width(), 0u);
    }
  }
}

TEST(OpenInput, TheModuleReadsTheFileOpenedNotTheOneNowAtItsName) {
  bmpf_test::TempDir dir;
  // Two 2 x 2 24-bit bitmaps, 8 bytes a row: all 0x11, and all 0x77.
  const auto rows = [](uint8_t v) {
    Bytes b;
    for (int i = 0; i < 16; ++i) b.U8(v);
    return b;
  };
  const std::string path = dir.Write("in.bmp", Bitmap(2, 2, 24, 0, rows(0x11)));
  const std::string other = dir.Write("other.bmp", Bitmap(2, 2, 24, 0, rows(0x77)));
  Input input;
  ASSERT_EQ(input.Open(path), "");
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  RgbaImage image;
  ASSERT_EQ(LoadInputPage(input, 1, Switches{}, &image), "");
  ASSERT_EQ(image.pixels.size(), 16u);
  for (size_t i = 0; i < image.pixels.size(); ++i) EXPECT_EQ(image.pixels[i], i % 4 == 3 ? 0xFF : 0x11) << i;
}

}  // namespace
