// fltSave with scripted save callbacks: headers and offsets of every kind,
// the request adjustments, refusals, callback results and RLE size patches.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bitmap_files.h"
#include "support/save_runner.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// Gives each test its own directory and output path. Save covers the usual case; tests that set
// request fields first call fltSave themselves.
class SaveDriver : public ::testing::Test {
 protected:
  // Icons in these tests get the opaque mask unless a test sets a provider.
  void SetUp() override { HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, nullptr); }
  // The call table and the faults belong to the host, not to the fixture, so a provider set by one
  // test would otherwise still be there for the next.
  void TearDown() override {
    HostResetCallTable();
    HostClearFaults();
  }

  // Runs fltSave on the script into a new file; its bytes land in `file`.
  int32_t Save(ScriptedSave& s, int32_t format, int32_t bits, SaveRequest* seen = nullptr) {
    // Tests call Save repeatedly on one path. Without the removal, a save that creates nothing
    // would read back the file of the round before, and the checks for an empty result would fail.
    std::remove(path.c_str());
    SaveRequest r = ScriptedRequest(&s, path, format, bits);
    const int32_t rc = fltSave(&r);
    // fltSave changes the request in place, so the copy for the caller is taken after the call.
    if (seen) *seen = r;
    file = ReadWholeFile(path);
    return rc;
  }

  // dir must stay declared before path: members are initialised in declaration order, and path is
  // built from dir.
  TempDir dir;
  std::string path = dir.Path("out.img");
  // Holds the result of the last Save; a test that calls fltSave directly has to read the file
  // itself.
  std::vector<uint8_t> file;
};

// The 40-byte information header as written for bitmaps.
Bytes WinInfo(uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t imageSize,
              uint32_t ppm) {
  // One resolution serves both axes. The size is a parameter because OS/2 2.x files carry 64 here
  // instead of 40.
  return InfoHeader(
      InfoFields{size, w, h, bits, compression, imageSize, static_cast<int32_t>(ppm), static_cast<int32_t>(ppm)});
}

// The dpi is what the source reports; the header holds it as pixels per metre, rounded to nearest:
// 96 / 0.0254 = 3779.5 gives 3780, and 72 gives 2835.
struct HeaderCase {
  const char* name;
  int32_t format, bits, width, height, dpi;
  Bytes header;           // every byte before the palette
  uint32_t paletteBytes;  // 4 per entry, 3 for OS/2 1.x
};

// The data offset is the sum of the parts before it. At 8 bits that is 14 + 40 + 256 * 4 = 1078,
// for OS/2 1.x at 4 bits 14 + 12 + 16 * 3 = 74, and for OS/2 2.x at 8 bits 14 + 64 + 1024 = 1102.
TEST_F(SaveDriver, HeadersOffsetsAndPaletteOfEveryBitmapKind) {
  const HeaderCase cases[] = {
      {"24-bit 3 x 2: data at 54, 78 bytes", FMT_BMP, 24, 3, 2, 96,
       FileHeader(78, 54).Append(WinInfo(40, 3, 2, 24, 0, 24, 3780)), 0},
      {"8-bit: data at 1078", FMT_BMP, 8, 5, 3, 72,
       FileHeader(1078 + 24, 1078).Append(WinInfo(40, 5, 3, 8, 0, 24, 2835)), 1024},
      {"1-bit: data at 62", FMT_BMP, 1, 33, 2, 300, FileHeader(62 + 16, 62).Append(WinInfo(40, 33, 2, 1, 0, 16, 11811)),
       8},
      {"4-bit: data at 118", FMT_BMP, 4, 9, 1, 0, FileHeader(118 + 8, 118).Append(WinInfo(40, 9, 1, 4, 0, 8, 0)), 64},
      {"16-bit: no palette, no masks", FMT_BMP, 16, 3, 2, 96,
       FileHeader(54 + 16, 54).Append(WinInfo(40, 3, 2, 16, 0, 16, 3780)), 0},
      {"32-bit: no palette, no masks", FMT_BMP, 32, 3, 2, 96,
       FileHeader(54 + 24, 54).Append(WinInfo(40, 3, 2, 32, 0, 24, 3780)), 0},
      {"OS/2 1.x 4-bit: 3-byte entries, data at 74", FMT_OS2, 4, 7, 2, 96,
       FileHeader(74 + 8, 74).Append(CoreHeader(7, 2, 4)), 48},
      {"OS/2 1.x 24-bit: data at 26", FMT_OS2, 24, 2, 2, 96, FileHeader(26 + 16, 26).Append(CoreHeader(2, 2, 24)), 0},
      {"OS/2 2.x 8-bit: data at 1102", FMT_OS2_V2, 8, 4, 2, 96,
       FileHeader(1102 + 8, 1102).Append(WinInfo(64, 4, 2, 8, 0, 8, 3780)), 1024},
      {"an unknown format code is written as OS/2 2.x", 999, 24, 1, 1, 0,
       FileHeader(78 + 4, 78).Append(WinInfo(64, 1, 1, 24, 0, 4, 0)), 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSave s(c.width, c.height, c.bits);
    s.out.xResolution = s.out.yResolution = c.dpi;
    ASSERT_EQ(Save(s, c.format, c.bits), 1);
    const size_t headerBytes = c.header.size();
    // Fatal, because the comparisons below take ranges and indexes up to this length from the
    // file.
    ASSERT_GE(file.size(), headerBytes + c.paletteBytes);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + headerBytes), c.header.vec());
    // The palette block's entries from its byte 8, 3 of each 4 for OS/2 1.x.
    const bool three = c.format == FMT_OS2;
    for (uint32_t i = 0; i < c.paletteBytes; ++i) {
      // The source keeps 4 bytes per entry in either case; OS/2 1.x drops the fourth. File byte 4
      // is then entry 1, byte 1, found at 8 + 4 + 1 = 13 in the source block.
      const uint32_t entry = three ? i / 3 : i / 4, byte = three ? i % 3 : i % 4;
      ASSERT_EQ(file[headerBytes + i], s.palette[8 + 4 * entry + byte]) << "palette byte " << i;
    }
    // Then the rows, bottom first, each bytesPerRow long.
    const size_t rowsAt = headerBytes + c.paletteBytes;
    // The exact size also rules out anything written after the rows.
    EXPECT_EQ(file.size(), rowsAt + s.rows.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<long>(rowsAt), file.end()), s.rows);
    EXPECT_EQ(s.starts, 1);
    EXPECT_EQ(s.ends, 1);
  }
}

// 326 is 22 bytes of directory, 40 of header, 8 of palette, 32 colour rows of 4 bytes and 32 mask
// rows of 4 bytes.
TEST_F(SaveDriver, OneBitIconOf32x32Is326Bytes) {
  ScriptedSave s(32, 32, 1);
  s.out.xResolution = s.out.yResolution = 96;
  ASSERT_EQ(Save(s, FMT_ICO, 1), 1);
  ASSERT_EQ(file.size(), 326u);
  // The entry's 304 is the file less the 22 bytes of directory. The header's height of 64 counts
  // colour and mask rows together, its image size of 256 is 128 for each, and the resolution is 0
  // although the source has 96 dpi.
  const Bytes want = Bytes().U16(0).U16(1).U16(1).U8(32).U8(32).U8(2).U8(0).U16(0).U16(0).U32(304).U32(22).Append(
      WinInfo(40, 32, 64, 1, 0, 256, 0));
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 62), want.vec());
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 62, file.begin() + 70),
            std::vector<uint8_t>(s.palette.begin() + 8, s.palette.begin() + 16));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 70, file.begin() + 198), s.rows);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 198, file.end()), std::vector<uint8_t>(128, 0))
      << "no mask provider: an opaque AND mask";
}

// The image size covers header, palette, colour rows and mask rows. A 4-bit icon of 32 x 32 has 40
// + 64 + 32 * 16 + 32 * 4 = 744; a 24-bit cursor of 16 x 16 has 40 + 16 * 48 + 16 * 4 = 872.
TEST_F(SaveDriver, IconAndCursorEntriesByDepth) {
  struct Case {
    int32_t format, bits, side;
    // One byte in the entry: 256 colours do not fit and are written as 0, as is an image without a
    // palette.
    uint8_t colorCount;
    uint32_t imageBytes;
  };
  const Case cases[] = {
      {FMT_ICO, 1, 32, 2, 304}, {FMT_ICO, 4, 32, 16, 744}, {FMT_ICO, 8, 32, 0, 2216}, {FMT_ICO, 24, 32, 0, 3240},
      {FMT_CUR, 1, 16, 2, 176}, {FMT_CUR, 4, 16, 16, 296}, {FMT_CUR, 8, 16, 0, 1384}, {FMT_CUR, 24, 16, 0, 872},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " at " + std::to_string(c.bits) + " bits");
    ScriptedSave s(c.side, c.side, c.bits);
    s.out.xResolution = s.out.yResolution = 96;  // icons carry no resolution
    ASSERT_EQ(Save(s, c.format, c.bits), 1);
    ASSERT_EQ(file.size(), 22 + c.imageBytes);
    EXPECT_EQ(Le16(file, 2), c.format == FMT_ICO ? 1u : 2u);
    EXPECT_EQ(file[6], c.side);
    EXPECT_EQ(file[7], c.side);
    EXPECT_EQ(file[8], c.colorCount);
    // Reads two 16-bit fields at once, bytes 10 to 13.
    EXPECT_EQ(Le32(file, 10), 0u) << "planes and bit count, or hot spot, are 0";
    EXPECT_EQ(Le32(file, 14), c.imageBytes);
    EXPECT_EQ(Le32(file, 18), 22u);
    // The information header begins at byte 22, right after the directory, so these offsets are
    // its own fields: 8 the height, 14 the bit count, 24 and 28 the two resolutions.
    EXPECT_EQ(Le32(file, 22 + 8), 2u * c.side) << "height doubled";
    EXPECT_EQ(Le16(file, 22 + 14), static_cast<uint32_t>(c.bits));
    EXPECT_EQ(Le32(file, 22 + 24), 0u);
    EXPECT_EQ(Le32(file, 22 + 28), 0u);
  }
}

// A mask provider that marks the left half of every row shown, and row 0
// wholly hidden, so the file's AND mask can be checked bit for bit.
int32_t BMPF_CALL HalfMaskProvider(BitmapRecord* image, BitmapRecord* mask) {
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  // The mask takes the image's size and row order, so its stored row r belongs to the image's
  // stored row r.
  if (KernelBitmapCreate(mask, 1, image->width, image->height, 1, 0, palette, image->rowOrder, 0, 0) != 1) return 0;
  uint8_t* pixels = HostBitmapPixels(mask);
  // One byte is eight pixels, half of the 16-pixel row in the test below. Row 0 is skipped and
  // stays without a set bit.
  for (int32_t r = 1; r < image->height; ++r) pixels[r * mask->bytesPerRow] = 0xFF;
  return 1;
}

TEST_F(SaveDriver, MaskRowsAreTheProvidersRowsInverted) {
  HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, reinterpret_cast<void*>(&HalfMaskProvider));
  for (int32_t order : {BMPF_ROWS_BOTTOM_FIRST, BMPF_ROWS_TOP_FIRST}) {
    SCOPED_TRACE(order);
    ScriptedSave s(16, 3, 24, order);
    ASSERT_EQ(Save(s, FMT_CUR, 24), 1);
    // No palette at 24 bits: 22 of directory, 40 of header, and three colour rows of 16 * 3 = 48
    // bytes put the mask at 206.
    const size_t maskAt = 22 + 40 + 3 * 48;
    ASSERT_EQ(file.size(), maskAt + 3 * 4);
    // Mask rows follow the colour rows' order: stored row 0 first when it is
    // the bottom row, last otherwise.
    const std::vector<uint8_t> hidden = {0xFF, 0xFF, 0xFF, 0xFF}, half = {0x00, 0xFF, 0xFF, 0xFF};
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t stored = order == BMPF_ROWS_BOTTOM_FIRST ? i : 2 - i;
      const std::vector<uint8_t> got(file.begin() + static_cast<long>(maskAt + 4 * i),
                                     file.begin() + static_cast<long>(maskAt + 4 * i + 4));
      EXPECT_EQ(got, stored == 0 ? hidden : half) << "mask row " << i;
    }
  }
}

// The source is asked for rows in the order the file needs them, so a top-first source is read
// from its last row back. The plain value 1 is expected to act as top first too.
TEST_F(SaveDriver, RowsGoBottomFirstWhateverTheSourceOrder) {
  for (int32_t order : {int32_t{BMPF_ROWS_BOTTOM_FIRST}, int32_t{BMPF_ROWS_TOP_FIRST}, int32_t{1}}) {
    SCOPED_TRACE(order);
    ScriptedSave s(4, 3, 8, order);
    ASSERT_EQ(Save(s, FMT_BMP, 8), 1);
    const std::vector<int32_t> want =
        order == BMPF_ROWS_BOTTOM_FIRST ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{2, 1, 0};
    EXPECT_EQ(s.rowsAsked, want);
    for (int32_t i = 0; i < 3; ++i) {
      // Width 4 at 8 bits needs no pad, so row i starts 4 * i bytes after the palette; its first
      // byte is compared.
      EXPECT_EQ(file[1078 + 4 * i], s.Row(want[i])[0]);
    }
  }
}

// Run-length coding is kept at 4 and 8 bits and dropped at 1 and 24. Depths 16 and 24 gain 0x1000
// on top of the caller's flags, so 0x20 becomes 0x1020; the other depths here keep theirs. Both
// changes are made in the caller's own request.
TEST_F(SaveDriver, FormatAndFlagAdjustments) {
  struct Case {
    const char* name;
    int32_t format, bits;
    uint32_t flagsIn;
    int32_t formatAfter;
    uint32_t flagsAfter;
    uint32_t compression;  // in the written header
  };
  const Case cases[] = {
      {"RLE at 1 bit is written uncompressed", FMT_BMP_RLE, 1, 0, FMT_BMP, 0, 0},
      {"RLE at 24 bits is written uncompressed", FMT_BMP_RLE, 24, 0x20, FMT_BMP, 0x1020, 0},
      {"RLE at 8 bits stays RLE8", FMT_BMP_RLE, 8, 0, FMT_BMP_RLE, 0, 1},
      {"RLE at 4 bits stays RLE4", FMT_BMP_RLE, 4, 0x1, FMT_BMP_RLE, 0x1, 2},
      {"16 bits sets the true-colour flag", FMT_BMP, 16, 0x4, FMT_BMP, 0x1004, 0},
      {"8 bits leaves the flags", FMT_BMP, 8, 0x80000000u, FMT_BMP, 0x80000000u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSave s(6, 2, c.bits);
    SaveRequest r = ScriptedRequest(&s, path, c.format, c.bits);
    r.saveFlags = c.flagsIn;
    ASSERT_EQ(fltSave(&r), 1);
    EXPECT_EQ(r.format, c.formatAfter);
    EXPECT_EQ(r.saveFlags, c.flagsAfter);
    ASSERT_FALSE(s.flagsSeen.empty());
    EXPECT_EQ(s.flagsSeen[0], c.flagsAfter) << "the row callback sees the adjusted flags";
    file = ReadWholeFile(path);
    // 14 bytes of file header, then the compression field 16 bytes into the information header.
    EXPECT_EQ(Le32(file, 14 + 16), c.compression);
  }
}

// The start callback runs before the first row, and what it adds to the flags must reach each row:
// 0x2 with 0x40000 gives 0x40002 in all four calls and in the request afterwards.
TEST_F(SaveDriver, RowsSeeTheFlagsTheStartCallbackLeft) {
  ScriptedSave s(3, 4, 8);
  s.startAddsFlags = 0x40000;
  SaveRequest r = ScriptedRequest(&s, path, FMT_BMP, 8);
  r.saveFlags = 0x2;
  ASSERT_EQ(fltSave(&r), 1);
  EXPECT_EQ(s.bitsAsked, 8);
  EXPECT_EQ(s.flagsSeen, std::vector<uint32_t>(4, 0x40002u));
  EXPECT_EQ(r.saveFlags, 0x40002u);
}

// The flag is set before the start callback is asked and is not taken back when the callback
// refuses.
TEST_F(SaveDriver, TrueColourFlagStaysWhenTheSaveFails) {
  ScriptedSave s(6, 2, 24);
  s.startResult = 0;
  SaveRequest r = ScriptedRequest(&s, path, FMT_BMP, 24);
  EXPECT_EQ(fltSave(&r), 0);
  EXPECT_EQ(r.saveFlags, 0x1000u);
}

// Unsupported depths give -27 and icon sizes outside 1 to 255 give -11. Depth is judged first,
// which the 16-bit icon of 300 x 300 shows. These checks come before the callbacks, before the
// file is touched and before the request is adjusted.
TEST_F(SaveDriver, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    int32_t format, bits, width, height, result;
  };
  const Case cases[] = {
      {"RLE at 16 bits", FMT_BMP_RLE, 16, 4, 4, -27},
      {"RLE at 32 bits", FMT_BMP_RLE, 32, 4, 4, -27},
      {"OS/2 at 16 bits", FMT_OS2, 16, 4, 4, -27},
      {"OS/2 2.x at 32 bits", FMT_OS2_V2, 32, 4, 4, -27},
      {"bitmap at 2 bits", FMT_BMP, 2, 4, 4, -27},
      {"bitmap at 0 bits", FMT_BMP, 0, 4, 4, -27},
      {"icon at 16 bits, whatever its size", FMT_ICO, 16, 300, 300, -27},
      {"cursor at 32 bits", FMT_CUR, 32, 16, 16, -27},
      {"icon 256 wide", FMT_ICO, 8, 256, 16, -11},
      {"cursor 256 high", FMT_CUR, 4, 16, 256, -11},
      {"icon 0 wide (the entry would read 256)", FMT_ICO, 8, 0, 16, -11},
      {"icon of negative height", FMT_ICO, 8, 16, -4, -11},
  };
  const std::vector<uint8_t> old = {1, 2, 3, 4, 5, 6, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is built with a usable height and depth, since its rows need them; the height
    // under test goes into the source record afterwards.
    ScriptedSave s(c.width, c.height > 0 ? c.height : 1, c.bits > 0 ? c.bits : 1);
    s.source.height = c.height;
    // A file already at the path shows that a refused save neither truncates nor removes it.
    dir.Write("out.img", Bytes(std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    SaveRequest r = ScriptedRequest(&s, path, c.format, c.bits);
    r.saveFlags = 0x8;
    const SaveRequest before = r;
    const LiveCounts live = Live();
    EXPECT_EQ(fltSave(&r), c.result);
    EXPECT_EQ(memcmp(&r, &before, sizeof r), 0) << "the request is unchanged";
    EXPECT_EQ(s.starts, 0);
    EXPECT_EQ(s.ends, 0);
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_TRUE(Live() == live);
  }
}

TEST_F(SaveDriver, LargestIconIsAccepted) {
  ScriptedSave s(255, 255, 24);
  ASSERT_EQ(Save(s, FMT_ICO, 24), 1);
  EXPECT_EQ(file[6], 255);
  EXPECT_EQ(file[7], 255);
  // 255 pixels at 24 bits are 765 bytes, padded to 768; the mask row of 255 bits takes 32. Both
  // occur 255 times.
  EXPECT_EQ(file.size(), 22 + 40 + 255u * (768 + 32));
}

// Zero and negative answers alike end the save and become its result. The end callback still runs
// once, so whatever the start callback set up can be released there.
TEST_F(SaveDriver, RefusedStartCallsEndOnceAndCreatesNothing) {
  for (int32_t refusal : {0, -7, -100}) {
    for (int32_t format : {FMT_BMP, FMT_BMP_RLE, FMT_ICO}) {
      SCOPED_TRACE("start answers " + std::to_string(refusal) + ", format " + std::to_string(format));
      ScriptedSave s(8, 8, 8);
      s.startResult = refusal;
      const LiveCounts live = Live();
      EXPECT_EQ(Save(s, format, 8), refusal);
      EXPECT_EQ(s.starts, 1);
      EXPECT_EQ(s.ends, 1);
      EXPECT_TRUE(s.rowsAsked.empty());
      EXPECT_TRUE(s.endSawNulls) << "outputs the start never wrote reach the end callback as null";
      EXPECT_TRUE(file.empty()) << "no file is created";
      EXPECT_TRUE(Live() == live);
    }
  }
}

// Any positive start answer would do for going on, but it is not passed through: the result is 1,
// not 5.
TEST_F(SaveDriver, StartAboveOneGoesOn) {
  ScriptedSave s(2, 2, 24);
  s.startResult = 5;
  EXPECT_EQ(Save(s, FMT_BMP, 24), 1);
  EXPECT_EQ(file.size(), 54u + 16);
}

// Rows are stricter than the start callback: 2 is positive and still stops the save. The third row
// was asked for but not written, so a plain bitmap ends after two rows of 8 bytes.
TEST_F(SaveDriver, RowCallbackStopEndsTheSaveWithItsValue) {
  for (int32_t format : {FMT_BMP, FMT_BMP_RLE, FMT_CUR}) {
    SCOPED_TRACE(format);
    ScriptedSave s(8, 5, 8);
    s.stopAtCall = 3;
    s.stopValue = 2;
    const LiveCounts live = Live();
    EXPECT_EQ(Save(s, format, 8), 2);
    EXPECT_EQ(s.rowsAsked.size(), 3u);
    EXPECT_EQ(s.ends, 1);
    EXPECT_TRUE(Live() == live) << "file closed, mask released";
    if (format == FMT_BMP) {
      EXPECT_EQ(file.size(), 1078u + 2 * 8) << "the file stays as far as it was written";
    }
  }
}

// The coded length is known only once the rows are encoded, so the file size at byte 2 and the
// data size at byte 34 must be filled in afterwards.
TEST_F(SaveDriver, RleSizeFieldsArePatched) {
  for (int32_t bits : {8, 4}) {
    SCOPED_TRACE(bits);
    ScriptedSave s(37, 9, bits);
    ASSERT_EQ(Save(s, FMT_BMP_RLE, bits), 1);
    const uint32_t dataAt = bits == 8 ? 1078 : 118;
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 10), dataAt);
    EXPECT_EQ(Le32(file, 34), file.size() - dataAt);
    EXPECT_EQ(file[file.size() - 2], 0);
    EXPECT_EQ(file[file.size() - 1], 1) << "ends with the end-of-bitmap code";
    // Row 0 is asked for once in the whole save; a callback that counts its calls would notice a
    // repeat.
    EXPECT_EQ(std::count(s.rowsAsked.begin(), s.rowsAsked.end(), 0), 1);
  }
}

TEST_F(SaveDriver, RleRowsAreTheEncodersOutput) {
  ScriptedSave s(6, 2, 8);
  // Width 6 pads to 8, and the two last bytes of each row must not reach the encoder.
  const uint8_t rows[2][8] = {{1, 2, 5, 5, 5, 5, 0, 0}, {7, 7, 7, 0, 0, 0, 0, 0}};
  memcpy(s.Row(0), rows[0], 8);
  memcpy(s.Row(1), rows[1], 8);
  ASSERT_EQ(Save(s, FMT_BMP_RLE, 8), 1);
  // Row 0 becomes the runs 1 1, 1 2 and 4 5, then 0 0. Row 1 becomes one absolute run of six, 0 6
  // 7 7 7 0 0 0, even and so without a pad, then 0 0. The closing 0 1 ends the bitmap.
  const std::vector<uint8_t> want = {1, 1, 1, 2, 4, 5, 0, 0, 0, 6, 7, 7, 7, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()), want);
}

// No rows is a success, not an error. The run-length file still gets its two-byte end-of-bitmap
// code; OS/2 1.x has 256 entries of 3 bytes, hence 768.
TEST_F(SaveDriver, HeightZeroWritesHeadersAlone) {
  for (int32_t format : {FMT_BMP, FMT_BMP_RLE, FMT_OS2}) {
    SCOPED_TRACE(format);
    ScriptedSave s(4, 0, 8);
    ASSERT_EQ(Save(s, format, 8), 1);
    EXPECT_TRUE(s.rowsAsked.empty());
    const size_t headers = format == FMT_OS2 ? 26 + 768 : 1078;
    EXPECT_EQ(file.size(), headers + (format == FMT_BMP_RLE ? 2 : 0));
  }
}

// Both orders are tried because they count rows in opposite directions, and neither may ask for
// one at height -3.
TEST_F(SaveDriver, NegativeSourceHeightAsksForNoRows) {
  for (int32_t order : {BMPF_ROWS_BOTTOM_FIRST, BMPF_ROWS_TOP_FIRST}) {
    ScriptedSave s(4, 1, 8, order);
    s.source.height = -3;
    EXPECT_EQ(Save(s, FMT_BMP, 8), 1);
    EXPECT_TRUE(s.rowsAsked.empty());
  }
}

// The start callback has already succeeded when the file fails to open, so the end callback is
// owed its one call.
TEST_F(SaveDriver, FileThatCannotBeCreated) {
  ScriptedSave s(4, 4, 8);
  path = dir.Path("no-such-dir/out.bmp");
  const LiveCounts live = Live();
  EXPECT_EQ(Save(s, FMT_BMP, 8), -14);
  EXPECT_EQ(s.ends, 1);
  EXPECT_TRUE(Live() == live);
  // The mask is made before the file is created, so this failure happens with a mask bitmap in
  // hand; the second save checks that path.
  HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, reinterpret_cast<void*>(&HalfMaskProvider));
  ScriptedSave icon(4, 4, 8);
  EXPECT_EQ(Save(icon, FMT_ICO, 8), -14);
  EXPECT_EQ(icon.ends, 1);
  EXPECT_TRUE(Live() == live) << "the mask bitmap is released";
}

int32_t BMPF_CALL RefusingMaskProvider(BitmapRecord*, BitmapRecord*) { return 0; }

// A provider whose mask does not fit the image: the row buffer could not
// take its rows.
int32_t BMPF_CALL WideMaskProvider(BitmapRecord* image, BitmapRecord* mask) {
  // For the 8-pixel icon below this makes 72 pixels, a mask row of 12 bytes where the image's own
  // needs 4.
  return KernelBitmapCreate(mask, 1, image->width + 64, image->height, 1, 0, nullptr, image->rowOrder, 0, 0);
}

// A provider that refuses and one whose mask has the wrong size end alike: -1, one end call, no
// file, and the oversized bitmap released.
TEST_F(SaveDriver, MaskThatCannotBeMadeFailsWithMinus1) {
  for (void* provider : {reinterpret_cast<void*>(&RefusingMaskProvider), reinterpret_cast<void*>(&WideMaskProvider)}) {
    HostSetCallTableSlot(BMPF_SLOT_MASK_PROVIDER, provider);
    ScriptedSave s(8, 8, 4);
    const LiveCounts live = Live();
    EXPECT_EQ(Save(s, FMT_ICO, 4), -1);
    EXPECT_EQ(s.ends, 1);
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(Live() == live);
  }
}

// A request refused for its depth is used, so the count of 1 shows that the table is filled before
// the request is judged.
TEST_F(SaveDriver, EveryCallFillsTheCallTableFirst) {
  ScriptedSave s(4, 4, 16);
  HostResetCounters();
  EXPECT_EQ(Save(s, FMT_OS2, 16), -27);
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.callTableFills, 1);
}

}  // namespace
