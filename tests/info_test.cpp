// fltInfo: identification and description of every file kind it knows.
#include <gtest/gtest.h>

#include "support/info_runner.h"

using namespace bmpf_test;

namespace {

// With restBytes left at 0 the file ends right after its headers, which is enough for fltInfo
// because it describes a bitmap without needing palette or pixels.
Bytes Windows(InfoFields f, size_t restBytes = 0) { return BitmapFile(InfoHeader(f), Bytes().Zeros(restBytes)); }

// A 40-byte header; the members not listed, the resolution among them, keep their defaults until
// WithResolution sets them.
InfoFields Fields(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0) {
  return InfoFields{40, w, h, bpp, compression};
}

// Changes only the header size field of its own copy, which is what selects the header variant
// under test.
InfoFields Sized(uint32_t size, InfoFields f) {
  f.size = size;
  return f;
}

// Takes pixels per metre, while fltInfo answers in dots per inch, rounded to the nearest: 3780 *
// 0.0254 = 96.01 gives 96, 2835 gives 72, 20 gives 0.508 and so 1.
InfoFields WithResolution(InfoFields f, int32_t x, int32_t y) {
  f.xPelsPerMeter = x;
  f.yPelsPerMeter = y;
  return f;
}

// One file and the answer expected for it. Height is always positive; the sign in the file shows
// up in rowOrder instead, 2 for bottom row first and 0 for top row first. imageSize is the row
// padded to 4 bytes times the height: 33 pixels at 1 bit take 8 bytes, times 10 rows is 80.
struct BitmapCase {
  const char* name;
  Bytes file;
  int32_t result;
  int32_t format, width, height, bitsPerPixel, rowOrder, imageSize;
  const char* compressionName;  // "" when untouched
  // kUntouched means fltInfo must not write the field at all, which differs from writing 0, as the
  // 64-byte header case expects.
  int32_t xResolution, yResolution;
};

// The table pins down which header sizes supply which fields: 16 bytes hold neither compression
// nor resolution, 20 add compression, and 32 or more add resolution. In the last case 0x10000 rows
// of 0x40000 bytes make 2^34, whose low 32 bits are 0.
TEST(Info, DescribesBitmapVariants) {
  const BitmapCase cases[] = {
      {"24-bit 640x480", Windows(Fields(640, 480, 24), 16), 1, FMT_BMP, 640, 480, 24, 2, 921600, "", kUntouched,
       kUntouched},
      {"1-bit 33 wide: 8 bytes a line", Windows(Fields(33, 10, 1)), 1, FMT_BMP, 33, 10, 1, 2, 80, "", kUntouched,
       kUntouched},
      {"top row first", Windows(Fields(7, -100, 8)), 1, FMT_BMP, 7, 100, 8, 0, 800, "", kUntouched, kUntouched},
      {"bit-field masks stay FMT_BMP", Windows(Fields(4, 4, 16, 3)), 1, FMT_BMP, 4, 4, 16, 2, 32, "", kUntouched,
       kUntouched},
      {"RLE8", Windows(Fields(4, 4, 8, 1)), 1, FMT_BMP_RLE, 4, 4, 8, 2, 16, "Run Length", kUntouched, kUntouched},
      {"RLE4", Windows(Fields(4, 4, 4, 2)), 1, FMT_BMP_RLE, 4, 4, 4, 2, 16, "Run Length", kUntouched, kUntouched},
      {"unknown compression is run length too", Windows(Fields(4, 4, 24, 9)), 1, FMT_BMP_RLE, 4, 4, 24, 2, 48,
       "Run Length", kUntouched, kUntouched},
      {"resolution of a 40-byte header", Windows(WithResolution(Fields(2, 2, 24), 3780, 2835)), 1, FMT_BMP, 2, 2, 24, 2,
       16, "", 96, 72},
      {"a 0 resolution field is left as it was", Windows(WithResolution(Fields(2, 2, 24), 3780, 0)), 1, FMT_BMP, 2, 2,
       24, 2, 16, "", 96, kUntouched},
      {"1 ppm gives 0 dpi, 20 gives 1", Windows(WithResolution(Fields(2, 2, 24), 1, 20)), 1, FMT_BMP, 2, 2, 24, 2, 16,
       "", 0, 1},
      {"OS/2 1.x header", BitmapFile(CoreHeader(300, 200, 8), Bytes().Zeros(768)), 1, FMT_OS2, 300, 200, 8, 2, 60000,
       "", kUntouched, kUntouched},
      {"OS/2 1.x sizes are unsigned words", BitmapFile(CoreHeader(65535, 65535, 1), Bytes()), 1, FMT_OS2, 65535, 65535,
       1, 2, 536862720, "", kUntouched, kUntouched},
      {"16-byte header: no compression, no resolution", Windows(Sized(16, Fields(5, 3, 4, 1))), 1, FMT_OS2_V2, 5, 3, 4,
       2, 12, "", kUntouched, kUntouched},
      {"20-byte header reads compression", Windows(Sized(20, Fields(5, 3, 4, 2))), 1, FMT_OS2_V2, 5, 3, 4, 2, 12,
       "Run Length", kUntouched, kUntouched},
      {"64-byte header writes 0 resolution", Windows(Sized(64, Fields(5, 3, 24))), 1, FMT_OS2_V2, 5, 3, 24, 2, 48, "",
       0, 0},
      {"32-byte header writes resolution", Windows(Sized(32, WithResolution(Fields(5, 3, 24), 3780, 3780))), 1,
       FMT_OS2_V2, 5, 3, 24, 2, 48, "", 96, 96},
      {"108-byte header", Windows(Sized(108, Fields(5, -3, 32, 3))), 1, FMT_OS2_V2, 5, 3, 32, 0, 60, "", 0, 0},
      {"124-byte header", Windows(Sized(124, Fields(5, 3, 8))), 1, FMT_OS2_V2, 5, 3, 8, 2, 24, "", 0, 0},
      {"bitmap array of a 12-byte bitmap", BitmapArray(BitmapFile(CoreHeader(9, 9, 4), Bytes().Zeros(48))), 1, FMT_OS2,
       9, 9, 4, 2, 72, "", kUntouched, kUntouched},
      {"bitmap array of a 40-byte bitmap", BitmapArray(Windows(WithResolution(Fields(9, 9, 8, 1), 3780, 3780))), 1,
       FMT_BMP_RLE, 9, 9, 8, 2, 108, "Run Length", 96, 96},
      {"imageSize wraps in 32 bits", Windows(Fields(0x10000, 0x10000, 32)), 1, FMT_BMP, 0x10000, 0x10000, 32, 2, 0, "",
       kUntouched, kUntouched},
  };
  for (const BitmapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Page 5 is asked for so that the check on requestPage below can tell an untouched request
    // from one clamped to 1.
    const InfoOutcome out = RunInfo(c.file, 5);
    ASSERT_EQ(out.result, c.result);
    EXPECT_EQ(out.info.format, c.format);
    EXPECT_EQ(out.info.width, c.width);
    EXPECT_EQ(out.info.height, c.height);
    EXPECT_EQ(out.info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(out.info.rowOrder, c.rowOrder);
    // Palette depths up to 8 bits answer 0, direct colour depths answer 1.
    EXPECT_EQ(out.info.colorOrder, c.bitsPerPixel > 8 ? 1 : 0);
    EXPECT_EQ(out.info.imageSize, c.imageSize);
    if (*c.compressionName) {
      EXPECT_EQ(CompressionName(out.info), c.compressionName);
    } else {
      EXPECT_EQ(out.info.compressionName[0], 0x7F) << "compression name must stay untouched";
    }
    EXPECT_EQ(out.info.xResolution, c.xResolution);
    EXPECT_EQ(out.info.yResolution, c.yResolution);
    EXPECT_EQ(out.info.pageNumber, kUntouched);
    EXPECT_EQ(out.info.pageCount, kUntouched);
    EXPECT_EQ(out.requestPage, 5) << "the request's page belongs to icons only";
    // A single read has to cover all the headers, even when a bitmap array header stands in front
    // of the bitmap's own.
    EXPECT_EQ(out.reads, 1);
  }
}

// Each file breaks one condition. Header sizes 11, 13 and 15 sit beside the accepted 12 and 16,
// and INT32_MIN is refused because its positive counterpart does not fit in 32 bits.
TEST(Info, RefusesWhatIsNotOurs) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty file", Bytes()},
      {"count 0 is no icon directory", Bytes({0, 0, 1, 0, 0, 0}).Zeros(40)},
      {"reserved word not 0", Bytes({1, 0, 1, 0, 1, 0}).Zeros(40)},
      {"icon type 3", Bytes({0, 0, 3, 0, 1, 0}).Zeros(40)},
      {"PNG signature", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}).Zeros(40)},
      {"header size 11", Windows(Sized(11, Fields(4, 4, 8)))},
      {"header size 0", Windows(Sized(0, Fields(4, 4, 8)))},
      {"header size 13", Windows(Sized(13, Fields(4, 4, 8)))},
      {"header size 15", Windows(Sized(15, Fields(4, 4, 8)))},
      {"depth 0", Windows(Fields(4, 4, 0))},
      {"depth 2", Windows(Fields(4, 4, 2))},
      {"depth 48", Windows(Fields(4, 4, 48))},
      {"OS/2 1.x depth 3", BitmapFile(CoreHeader(4, 4, 3), Bytes())},
      {"bitmap array of a non-bitmap", Bytes({'B', 'A'}).U32(14).Zeros(8).Append({'X', 'Y'}).Zeros(60)},
      {"negative width", Windows(Fields(-4, 4, 8))},
      {"height that cannot be negated", Windows(Fields(4, INT32_MIN, 8))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunInfo(c.file).result, 0);
  }
}

// The 14-byte file header and 12-byte core header make 26 bytes, fewer than the 64 of the first
// read, so a short read alone must not lead to a refusal.
TEST(Info, AcceptsShortFileHoldingOnlyHeaders) {
  const Bytes file = BitmapFile(CoreHeader(3, 2, 8), Bytes());
  ASSERT_EQ(file.size(), 26u);
  const InfoOutcome out = RunInfo(file);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.info.format, FMT_OS2);
  EXPECT_EQ(out.info.width, 3);
  EXPECT_EQ(out.info.height, 2);
}

// A result of 0 does not mean the record is unchanged: with header size 14 the format, width and
// height are already stored when the refusal comes. Callers must go by the result, not by the
// fields.
TEST(Info, ShortHeaderWritesSizeBeforeRefusing) {
  const InfoOutcome out = RunInfo(Windows(Sized(14, Fields(21, 22, 8))));
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.info.format, FMT_OS2_V2);
  EXPECT_EQ(out.info.width, 21);
  EXPECT_EQ(out.info.height, 22);
}

// Three icon images of 16, 32 and 48 pixels, the second 4-bit.
Bytes ThreeImageIcon(uint16_t type) {
  // Each page has its own size and depth, so the described width tells which page was read.
  return IconFile(type, {PlainIconImage(16, 16, 8), PlainIconImage(32, 32, 4), PlainIconImage(48, 48, 24)});
}

// Pages below 1 become 1 and pages past the count become the last, so 7 of 3 gives 3. The clamped
// number goes into both the record and the request.
TEST(Info, ClampsIconPageAndWritesItBack) {
  const struct {
    int32_t asked, described, writtenBack, width, bitsPerPixel;
  } cases[] = {
      {0, 1, 1, 16, 8}, {-3, 1, 1, 16, 8}, {1, 1, 1, 16, 8}, {2, 2, 2, 32, 4}, {3, 3, 3, 48, 24}, {7, 3, 3, 48, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const InfoOutcome out = RunInfo(ThreeImageIcon(1), c.asked);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.info.format, FMT_ICO);
    EXPECT_EQ(out.info.pageCount, 3);
    EXPECT_EQ(out.info.pageNumber, c.described);
    EXPECT_EQ(out.requestPage, c.writtenBack);
    EXPECT_EQ(out.info.width, c.width);
    // An icon header counts the colour rows and the mask rows together, so a page of 32 rows
    // stores 64.
    EXPECT_EQ(out.info.height, c.width) << "half the header's height";
    EXPECT_EQ(out.info.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(out.reads, 3) << "64, then the entry, then the image header";
  }
}

// The offsets patched are those of the 40-byte header: 8 is the height, 16 the compression, 24 the
// horizontal resolution. Halving -5 truncates towards zero, leaving 2 rows of 32 bytes, 64 in all.
// Run-length compression changes only the name here; the format stays FMT_CUR, where a bitmap
// would become FMT_BMP_RLE.
TEST(Info, DescribesCursorAndIconHeaderDetails) {
  IconImage odd = PlainIconImage(32, 32, 8);
  odd.header.PutU32(8, static_cast<uint32_t>(-5));  // top row first, height -5 / 2 = -2
  odd.header.PutU32(24, 3780);
  odd.header.PutU32(16, 1);
  const InfoOutcome out = RunInfo(IconFile(2, {odd}));
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(out.info.format, FMT_CUR);
  EXPECT_EQ(out.info.height, 2);
  EXPECT_EQ(out.info.rowOrder, 0);
  EXPECT_EQ(out.info.xResolution, 96);
  EXPECT_EQ(out.info.yResolution, kUntouched);
  EXPECT_EQ(CompressionName(out.info), "Run Length");
  EXPECT_EQ(out.info.imageSize, 64);
}

TEST(Info, RefusesBrokenIconImages) {
  IconImage core = PlainIconImage(16, 16, 8);
  // Zeros bring the 12-byte header up to 40 bytes, so the read succeeds and the size field itself
  // must cause the refusal.
  core.header = CoreHeader(16, 32, 8).Zeros(28);
  Bytes cutHeader = IconFile(1, {PlainIconImage(16, 16, 8)});
  // The directory takes 6 bytes and its entry 16, which leaves 39 of the image header's 40.
  cutHeader.Resize(6 + 16 + 39);
  Bytes farOffset = IconFile(1, {PlainIconImage(16, 16, 8)});
  // Byte 12 of the entry is the image offset; 0x90000000 is also negative when taken as a signed
  // 32-bit seek position.
  farOffset.PutU32(6 + 12, 0x90000000u);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"image header of 12 bytes", IconFile(1, {core})},
      {"image header cut short", cutHeader},
      {"image offset past the end", farOffset},
      {"depth 2", IconFile(1, {PlainIconImage(16, 16, 2)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunInfo(c.file).result, 0);
  }
}

// The file belongs to the caller, so fltInfo must leave it open, whether it describes an icon,
// describes a bitmap or refuses an empty file.
TEST(Info, NeverOpensClosesOrNeedsTheCallTable) {
  for (const Bytes& file : {ThreeImageIcon(1), Windows(Fields(4, 4, 8)), Bytes()}) {
    const InfoOutcome out = RunInfo(file);
    EXPECT_EQ(out.opensAndCloses, 0);
    EXPECT_EQ(out.callTableFills, 0);
  }
}

// Reasons 0 to 3 are process detach, process attach, thread attach and thread detach. Windows
// gives up loading a DLL that answers 0 to process attach.
TEST(Info, DllMainAnswersOneForEveryReason) {
  for (uint32_t reason : {0u, 1u, 2u, 3u}) EXPECT_EQ(DllMain(nullptr, reason, nullptr), 1);
}

}  // namespace
