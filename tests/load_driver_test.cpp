// The load driver: headers of every kind, palettes, bit-field masks, the
// pixel offset, resolution, orientation, colour order, icon pages and masks,
// and the headerless path.
#include <gtest/gtest.h>

#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// The value expected in a resolution field that the load leaves alone. It is neither 0 nor a
// plausible resolution, so a field that was written cannot be mistaken for one that was not.
constexpr int32_t kUntouched = 0x7F7F7F7F;

// Resolution stays 0 here; the resolution test changes those fields on a copy. Negative heights
// are passed through as they are, since they state the row order.
InfoFields Fields(uint32_t size, int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0,
                  uint32_t colorsUsed = 0) {
  return InfoFields{size, w, h, bpp, compression, 0, 0, 0, colorsUsed};
}

// Entry i of a palette as (blue, green, red).
std::vector<uint8_t> Entry(const LoadOutcome& out, size_t i) {
  // Palette entries take 4 bytes each, so entry 1 is bytes 4 to 6; the fourth byte is dropped here
  // and checked on its own in the palette test. The palette must hold entry i, because nothing
  // checks the range.
  return std::vector<uint8_t>(out.palette.begin() + static_cast<long>(4 * i),
                              out.palette.begin() + static_cast<long>(4 * i + 3));
}

// Covers refusals in the order the load meets them: record depth, opening, headers, palette and
// masks, row buffer. Each stage has its own result code, so a check moved ahead of another shows
// up as a changed code.
TEST(LoadDriver, RefusesBeforeOrAtTheHeaders) {
  TempDir dir;
  // The file is valid and present, so the refusal below can come only from the record depth of 2.
  const std::string good = dir.Write("good.bmp", Windows40(2, 2, 8, 0, GreyPalette(256), Bytes().Zeros(8)));
  LoadOptions depth2;
  depth2.bitsPerPixel = 2;
  const LoadOutcome d = RunLoadOnFile(good, depth2);
  EXPECT_EQ(d.result, BMPF_ERR_DEPTH);
  EXPECT_EQ(d.counters.opens, 0) << "the file is not opened for a bad record depth";
  // One fill is expected even for a load that stops at the depth check, so the call table is
  // filled before that check.
  EXPECT_EQ(d.counters.callTableFills, 1);
  LoadOptions valid;
  valid.bitsPerPixel = 8;
  EXPECT_EQ(RunLoadOnFile(dir.Path("missing.bmp"), valid).result, BMPF_ERR_OPEN);

  // Results: -9 for a header that is refused, -7 for a palette or masks that end early, -1 for a
  // size that cannot be counted. The short cases miss by known amounts: 100 of 256 entries, 47 of
  // the 48 bytes of a 16-entry OS/2 palette, 6 of the 12 bytes of masks. The width 0x40000000 at 4
  // bytes a pixel needs 2^32 bytes a row, one more than 32 bits can hold. The height -2147483648
  // has no positive counterpart in 32 bits.
  struct Case {
    const char* name;
    Bytes file;
    int32_t result;
  } cases[] = {
      {"signature neither BM nor BA nor 0", Bytes{'B', 'X'}.Append(Windows40(2, 2, 24, 0, Bytes(), Bytes().Zeros(16))),
       -9},
      {"one byte", Bytes{'B'}, -9},
      {"icon directory count 0", Bytes().U16(0).U16(1).U16(0), -9},
      {"icon type 3", Bytes().U16(0).U16(3).U16(1).Zeros(16), -9},
      {"icon image with a 12-byte header",
       [] {
         // Only the stored size of 12 is wrong for an icon: the header is padded to 40 bytes, so
         // it is not refused merely for being short.
         IconImage im = PlainIconImage(2, 2, 8);
         im.header = CoreHeader(2, 4, 8).Resize(40);
         return IconFile(1, {im});
       }(),
       -9},
      {"bitmap array whose element is not BM", BitmapArray(Bytes{'X', 'X'}.Zeros(60)), -9},
      {"header of 14 bytes", BitmapFile(InfoHeader(Fields(14, 2, 2, 24)), Bytes().Zeros(16)), -9},
      {"header longer than the file", BitmapFile(InfoHeader(Fields(40, 2, 2, 24)).Resize(40), Bytes()).PutU32(14, 500),
       -9},
      {"file depth 2", BitmapFile(InfoHeader(Fields(40, 2, 2, 2)), Bytes().Zeros(16)), -9},
      {"negative width", Windows40(-2, 2, 24, 0, Bytes(), Bytes().Zeros(16)), -9},
      {"height -2147483648", Windows40(2, INT32_MIN, 24, 0, Bytes(), Bytes().Zeros(16)), -9},
      {"palette cut short", Windows40(2, 2, 8, 0, GreyPalette(100), Bytes()), -7},
      {"OS/2 palette cut short", BitmapFile(CoreHeader(2, 2, 4), Bytes().Zeros(47)), -7},
      {"masks cut short", BitmapFile(InfoHeader(Fields(40, 2, 2, 16, 3)), Bytes().U32(0x7C00).U16(0)), -7},
      {"huge width: the row buffer size cannot be counted", Windows40(0x40000000, 1, 32, 0, Bytes(), Bytes().Zeros(8)),
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadOptions o;
    o.bitsPerPixel = 8;  // a valid record depth; the file decides the rest
    const LoadOutcome out = RunLoad(c.file, o);
    EXPECT_EQ(out.result, c.result);
    // A refused load must deliver no row, and releasing it must leave no open file and no live
    // block, even when it failed after opening the file and starting on the palette.
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.afterRelease.openFiles, 0);
    EXPECT_EQ(out.afterRelease.liveBlocks, 0);
  }
}

// Compression 3 puts three masks after a 40-byte header. Both the values and their order count:
// 8-8-8 with red and blue exchanged is refused, and so are valid 8-8-8 masks at 24 bits.
TEST(LoadDriver, AcceptsTheThreeMaskSetsAndRefusesOthers) {
  struct Case {
    const char* name;
    uint16_t bpp;
    uint32_t r, g, b;
    int32_t result;
  } cases[] = {
      {"16-bit 5-5-5", 16, 0x7C00, 0x03E0, 0x001F, 1},
      {"16-bit 5-6-5", 16, 0xF800, 0x07E0, 0x001F, 1},
      {"16-bit 4-4-4", 16, 0x0F00, 0x00F0, 0x000F, -9},
      {"32-bit 8-8-8", 32, 0xFF0000, 0x00FF00, 0x0000FF, 1},
      {"32-bit blue first", 32, 0x0000FF, 0x00FF00, 0xFF0000, -9},
      {"24-bit with masks", 24, 0xFF0000, 0x00FF00, 0x0000FF, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last four bytes serve both depths: one 32-bit pixel, or one 16-bit pixel 0xF800 with two
    // bytes of row padding.
    const LoadOutcome out =
        RunLoad(BitmapFile(InfoHeader(Fields(40, 1, 1, c.bpp, 3)), Bytes().U32(c.r).U32(c.g).U32(c.b).U32(0xF800F800)));
    EXPECT_EQ(out.result, c.result);
    if (c.result == 1 && c.bpp == 16) {
      ASSERT_EQ(out.rows.size(), 1u);
      // In 5-6-5 the pixel 0xF800 is full red, which is 0x7C00 in 5-5-5, so the high byte becomes
      // 0x7C. A 5-5-5 file is not converted and keeps 0xF8.
      EXPECT_EQ(out.rows[0].bytes[1], c.g == 0x07E0 ? 0x7C : 0xF8) << "5-6-5 rows come as 5-5-5";
    }
  }
}

TEST(LoadDriver, RefusesCompressionCodesTheRowReaderDoesNotDecode) {
  // At 1, 16, 24 and 32 bits a code past bit fields would have rows
  // delivered unread; at 4 and 8 bits every code but 0 is run-length data.
  struct Case {
    const char* name;
    uint16_t bpp;
    // What a code means depends on the depth. Code 5 is refused at 16 bits and read as RLE4 at 4
    // bits; code 6 is refused at 32 bits and read as RLE8 at 8 bits. Code 1 lies below the
    // bit-field code 3, so it is still accepted at 24 bits.
    uint32_t compression;
    int32_t result;
  } cases[] = {
      {"1-bit JPEG", 1, 4, -9},
      {"16-bit PNG", 16, 5, -9},
      {"24-bit OS/2 RLE24", 24, 4, -9},
      {"32-bit alpha bit fields", 32, 6, -9},
      {"32-bit code 0x99999999", 32, 0x99999999u, -9},
      {"24-bit code 1 is RLE8", 24, 1, 1},
      {"8-bit code 6 is RLE8", 8, 6, 1},
      {"4-bit code 5 is RLE4", 4, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Depths up to 8 bits get a full palette of 2 to the power of the depth, such as 16 entries at
    // 4 bits, so a missing palette cannot be the cause of a refusal. Deeper files have none.
    const Bytes palette = c.bpp <= 8 ? GreyPalette(1u << c.bpp) : Bytes();
    // Masks where a file of code 6 keeps them, then an RLE end of bitmap.
    const Bytes rest = Bytes().U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000).U8(0).U8(1).Zeros(6);
    const LoadOutcome out = RunLoad(BitmapFile(InfoHeader(Fields(40, 2, 1, c.bpp, c.compression)), palette, rest));
    EXPECT_EQ(out.result, c.result);
    // The image is one row high, so an accepted file gives exactly one row and a refused one gives
    // none.
    EXPECT_EQ(out.rows.size(), c.result == 1 ? 1u : 0u);
    EXPECT_EQ(out.afterRelease.openFiles, 0);
    EXPECT_EQ(out.afterRelease.liveBlocks, 0);
  }
}

TEST(LoadDriver, MasksOfLaterHeadersComeFromTheHeader) {
  // 56-, 108- and 124-byte headers hold their masks at 40, 44, 48; the
  // 64-byte OS/2 2.x header has none, so its masks follow it.
  for (uint32_t size : {56u, 108u, 124u}) {
    SCOPED_TRACE(size);
    Bytes header = InfoHeader(Fields(size, 1, 1, 16, 3));
    header.PutU32(40, 0xF800).PutU32(44, 0x07E0).PutU32(48, 0x001F);
    // Only 4 bytes follow the header, too few for three masks, so a load that looked for them
    // there would fail. The white pixel 0xFFFF in 5-6-5 becomes 0x7FFF, stored as FF 7F, and the
    // two zero bytes are padding.
    const LoadOutcome out = RunLoad(BitmapFile(header, Bytes().U16(0xFFFF).U16(0)));
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].bytes, V({0xFF, 0x7F, 0, 0})) << "read as 5-6-5, from right after the header";
  }
  // Here 12 bytes of masks stand between the header and the pixel. The row must match the one
  // above, which shows that the masks were both used and read past.
  const LoadOutcome os2 = RunLoad(
      BitmapFile(InfoHeader(Fields(64, 1, 1, 16, 3)), Bytes().U32(0xF800).U32(0x07E0).U32(0x001F).U16(0xFFFF).U16(0)));
  ASSERT_EQ(os2.result, 1);
  EXPECT_EQ(os2.rows[0].bytes, V({0xFF, 0x7F, 0, 0}));
}

TEST(LoadDriver, ReadsPalettesOfEveryHeaderKind) {
  struct Case {
    const char* name;
    Bytes file;
    // Three probes into the palette: entry 1 shows the entry size and byte order, the last stored
    // entry shows where reading stopped, and the one after it must be black. Where the file fills
    // the palette there is no missing entry, and firstMissing goes unused.
    std::vector<uint8_t> entry1, lastStoredEntry, firstMissing;  // blue, green, red
    size_t lastStored;
    // The count follows the depth, not the entries stored: an 8-bit file with 16 colours used
    // still reports 256.
    int32_t colorCount;
    uint8_t firstPixel;
  } cases[] = {
      {"colours-used 16 of 256: 64 bytes, the rest black",
       Windows40(4, 1, 8, 0, GreyPalette(16), Bytes{15, 0, 0, 0}, 16), V({1, 1, 1}), V({15, 15, 15}), V({0, 0, 0}), 15,
       256, 15},
      {"colours-used 0: all 256", Windows40(4, 1, 8, 0, GreyPalette(256), Bytes{200, 0, 0, 0}), V({1, 1, 1}),
       V({255, 255, 255}), V({255, 255, 255}), 255, 256, 200},
      {"reserved bytes are cleared", Windows40(1, 1, 1, 0, Bytes{1, 2, 3, 99, 4, 5, 6, 99}, Bytes{0x80, 0, 0, 0}),
       V({4, 5, 6}), V({4, 5, 6}), V({4, 5, 6}), 1, 2, 0x80},
      {"OS/2 1.x: 16 entries of 3 bytes",
       BitmapFile(CoreHeader(2, 1, 4),
                  [] {
                    // Entry i is (i, i+1, i+2), so entry 15 is 15, 16, 17. Neighbouring entries
                    // overlap in value but never match, so reading at the wrong entry size gives
                    // wrong colours. The pixel row follows directly after these 48 bytes.
                    Bytes p;
                    for (uint32_t i = 0; i < 16; ++i) p.U8(i).U8(i + 1).U8(i + 2);
                    return p.Append({0x1F, 0, 0, 0});
                  }()),
       V({1, 2, 3}), V({15, 16, 17}), V({15, 16, 17}), 15, 16, 0x1F},
      // The pixel offset, inside the 16 entries of 3 bytes, says where the
      // palette ends.
      {"OS/2 1.x: 5 of 16 entries before the pixel offset, the rest black",
       BitmapFile(
           CoreHeader(2, 1, 4),
           [] {
             // Five entries take 15 bytes, so the pixels start at 14 + 12 + 15 = 41, where a full
             // palette would end at 74. Entry 4 is the last one read, and entry 5 must be black
             // rather than built from pixel bytes.
             Bytes p;
             for (uint32_t i = 0; i < 5; ++i) p.U8(i).U8(i + 1).U8(i + 2);
             return p;
           }(),
           Bytes{0x1F, 0, 0, 0}),
       V({1, 2, 3}), V({4, 5, 6}), V({0, 0, 0}), 4, 16, 0x1F},
      {"OS/2 1.x: a pixel offset within an entry ends the palette before it",
       BitmapFile(
           CoreHeader(4, 1, 8),
           [] {
             // Three entries and one stray byte make 10 bytes, which hold 3 whole entries. The
             // stray 0xEE must not turn up in entry 3, and the pixels start after it, at 14 + 12 +
             // 10 = 36.
             Bytes p;
             for (uint32_t i = 0; i < 3; ++i) p.U8(i).U8(i + 1).U8(i + 2);
             return p.U8(0xEE);
           }(),
           Bytes{7, 8, 9, 10}),
       V({1, 2, 3}), V({2, 3, 4}), V({0, 0, 0}), 2, 256, 7},
      {"64-byte header: 4-byte entries",
       BitmapFile(InfoHeader(Fields(64, 2, 1, 1)), Bytes{9, 8, 7, 6, 5, 4, 3, 2, 0x40, 0, 0, 0}), V({5, 4, 3}),
       V({5, 4, 3}), V({5, 4, 3}), 1, 2, 0x40},
      {"108-byte header with colours-used 252: 252 entries, then the pixels",
       BitmapFile(InfoHeader(Fields(108, 4, 1, 8, 0, 252)), GreyPalette(252).Append({7, 8, 9, 10})), V({1, 1, 1}),
       V({251, 251, 251}), V({0, 0, 0}), 251, 256, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadOutcome out = RunLoad(c.file);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.bitmap.colorCount, c.colorCount);
    ASSERT_EQ(out.palette.size(), 4u * static_cast<size_t>(c.colorCount));
    EXPECT_EQ(Entry(out, 1), c.entry1);
    EXPECT_EQ(Entry(out, c.lastStored), c.lastStoredEntry);
    // Guards the lookup: with a full palette the entry after the last stored one would lie past
    // the end.
    if (c.lastStored + 1 < static_cast<size_t>(c.colorCount)) {
      EXPECT_EQ(Entry(out, c.lastStored + 1), c.firstMissing);
    }
    // The reserved byte must be 0 in every entry, including files that store something else there,
    // such as 99.
    for (size_t i = 0; i < out.palette.size(); i += 4) ASSERT_EQ(out.palette[i + 3], 0) << "entry " << i / 4;
    ASSERT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows[0].bytes[0], c.firstPixel) << "the pixels start right after the palette";
  }
  // Above 8 bits no palette is made: the count and the handle are both 0.
  const LoadOutcome deep = RunLoad(Windows40(1, 1, 24, 0, Bytes(), Bytes{1, 2, 3, 0}));
  ASSERT_EQ(deep.result, 1);
  EXPECT_EQ(deep.bitmap.colorCount, 0);
  EXPECT_EQ(deep.bitmap.paletteHandle, 0u);
}

TEST(LoadDriver, FindsThePixelData) {
  // A stated offset past the palette is sought; one inside it is ignored.
  const Bytes later = BitmapFile(InfoHeader(Fields(40, 1, 1, 24)), Bytes{1, 2, 3, 0, 4, 5, 6, 0}, 58);
  // Headers end at 14 + 40 = 54. The stated offset of 58 skips one 4-byte row, so the second pixel
  // is the one delivered.
  const LoadOutcome a = RunLoad(later);
  ASSERT_EQ(a.result, 1);
  EXPECT_EQ(a.rows[0].bytes, V({4, 5, 6, 0}));
  // The headers and two 4-byte entries end at 62. The stated offset of 20 lies inside the header,
  // so reading goes on from 62, where the 9 is.
  const Bytes inside = BitmapFile(InfoHeader(Fields(40, 1, 1, 8, 0, 2)), GreyPalette(2).Append({9, 0, 0, 0}), 20);
  const LoadOutcome b = RunLoad(inside);
  ASSERT_EQ(b.result, 1);
  EXPECT_EQ(b.rows[0].bytes[0], 9);
  // A header longer than 64 bytes is read past, whatever it holds.
  Bytes big = InfoHeader(Fields(200, 1, 1, 24));
  const LoadOutcome c = RunLoad(BitmapFile(big.Resize(200), Bytes{7, 7, 7, 0}));
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.rows[0].bytes, V({7, 7, 7, 0}));
}

TEST(LoadDriver, LoadsTheFirstElementOfABitmapArray) {
  const LoadOutcome win = RunLoad(BitmapArray(BitmapFile(InfoHeader(Fields(40, 1, 1, 24)), Bytes{1, 2, 3, 0})));
  ASSERT_EQ(win.result, 1);
  EXPECT_EQ(win.rows[0].bytes, V({1, 2, 3, 0}));
  // An OS/2 element works the same way: two 3-byte entries, then the row. Entry 1 and the 0x80
  // both come out right only if the 3-byte size is used inside an array too.
  const LoadOutcome os2 = RunLoad(BitmapArray(BitmapFile(CoreHeader(1, 1, 1), Bytes{1, 2, 3, 4, 5, 6, 0x80, 0, 0, 0})));
  ASSERT_EQ(os2.result, 1);
  EXPECT_EQ(Entry(os2, 1), V({4, 5, 6}));
  EXPECT_EQ(os2.rows[0].bytes, V({0x80, 0, 0, 0}));
}

// Pixels per metre become pixels per inch: 3780 x 0.0254 is 96.01, written as 96, and 2835 gives
// 72. With a 40-byte header a zero leaves its own field alone, axis by axis, while a 64-byte
// header has its zeros written.
TEST(LoadDriver, WritesResolutionOrientationAndColourOrder) {
  auto with = [](InfoFields f, int32_t x, int32_t y) {
    f.xPelsPerMeter = x;
    f.yPelsPerMeter = y;
    return f;
  };
  struct Case {
    const char* name;
    Bytes file;
    int32_t colorOrder;
    // Row order is 2 for a positive height and 0 for a negative one. At 24 bits a nonzero colour
    // order comes back as 1, so 7 and 3 both give 1, while the 8-bit case turns 7 into 0.
    int32_t x, y, rowOrder, wantColorOrder;
  } cases[] = {
      {"40-byte: 3780 and 0", BitmapFile(InfoHeader(with(Fields(40, 1, 2, 24), 3780, 0)), Bytes().Zeros(8)), 0, 96,
       kUntouched, 2, 0},
      {"40-byte: 0 and 2835", BitmapFile(InfoHeader(with(Fields(40, 1, 2, 24), 0, 2835)), Bytes().Zeros(8)), 7,
       kUntouched, 72, 2, 1},
      {"64-byte: zeros are written",
       BitmapFile(InfoHeader(with(Fields(64, 1, -2, 8), 0, 0)), GreyPalette(256).Zeros(8)), 7, 0, 0, 0, 0},
      {"16-byte: none", BitmapFile(InfoHeader(Fields(16, 1, 2, 24)), Bytes().Zeros(8)), 1, kUntouched, kUntouched, 2,
       1},
      {"OS/2 1.x: none", BitmapFile(CoreHeader(1, 2, 24), Bytes().Zeros(8)), 1, kUntouched, kUntouched, 2, 1},
      {"top row first", Windows40(1, -64, 24, 0, Bytes(), Bytes().Zeros(256)), 3, kUntouched, kUntouched, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadOptions o;
    o.colorOrder = c.colorOrder;
    const LoadOutcome out = RunLoad(c.file, o);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.bitmap.xResolution, c.x);
    EXPECT_EQ(out.bitmap.yResolution, c.y);
    EXPECT_EQ(out.bitmap.rowOrder, c.rowOrder);
    EXPECT_EQ(out.bitmap.colorOrder, c.wantColorOrder);
    // Height must come back positive for this to hold: the file with height -64 gives 64 rows.
    EXPECT_EQ(static_cast<int32_t>(out.rows.size()), out.bitmap.height);
  }
}

TEST(LoadDriver, RecordSetUpWiderThanTheFileGetsTheFilesRows) {
  LoadOptions o;
  // With this flag the record keeps its own width, here 10, although the file says 2.
  o.recordFlags = 1;
  o.width = 10;  // the file is 2 pixels wide
  o.height = 2;
  o.bitsPerPixel = 24;
  const LoadOutcome out =
      RunLoad(Windows40(2, 2, 24, 0, Bytes(), Bytes{1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0}), o);
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(out.bitmap.width, 10) << "not set up again";
  ASSERT_EQ(out.rows.size(), 2u);
  // A file row is 2 x 3 = 6 bytes, padded to 8, so the second row starts at byte 8 with the value
  // 3. Row lengths taken from the record would be 32 bytes, more than all the pixel data.
  EXPECT_EQ(out.rows[1].bytes[0], 3) << "the second row starts at the file's row length";
}

// Three icon images, 1, 2 and 3 pixels wide, each of one colour.
Bytes ThreeIcons() {
  std::vector<IconImage> images;
  // The width and the first byte of the pixels are both i, so a test can tell from either which
  // image was loaded.
  for (int i = 1; i <= 3; ++i) {
    IconImage im = PlainIconImage(i, 1, 24);
    Bytes body;
    for (int x = 0; x < i; ++x) body.U8(static_cast<uint32_t>(i)).U8(0).U8(0);
    im.body = body.Resize(4).Append({0x80, 0, 0, 0});
    images.push_back(im);
  }
  return IconFile(1, images);
}

TEST(LoadDriver, ChoosesTheIconPage) {
  struct Case {
    // Pages count from 1 and are held to the range of the directory: 9 gives the third image, 0
    // and -5 give the first.
    int32_t page, width;
  } cases[] = {{9, 3}, {0, 1}, {-5, 1}, {2, 2}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    LoadOptions o;
    o.page = c.page;
    o.bitsPerPixel = 24;
    const LoadOutcome out = RunLoad(ThreeIcons(), o);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.bitmap.width, c.width);
    EXPECT_EQ(out.requestPage, c.page) << "the request is never written";
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].bytes[0], c.width);
  }
}

TEST(LoadDriver, LoadsTheIconMaskBeforeTheLastRow) {
  // 16 x 16 at 4 bits: 8 bytes a colour row, 4 bytes a mask row (2 padding).
  IconImage im = PlainIconImage(16, 16, 4);
  Bytes body = GreyPalette(16);
  for (int y = 0; y < 16; ++y) body.Zeros(8);
  // The first byte of a mask row is its own number, which makes a reversed or shifted mask
  // visible. The 0xEE bytes are padding, and their value in the result is not checked.
  for (int y = 0; y < 16; ++y) body.U8(static_cast<uint32_t>(y)).U8(0xF0).U8(0xEE).U8(0xEE);
  im.body = body;
  const Bytes file = IconFile(1, {im});
  const LoadOutcome out = RunLoad(file);
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.rows.size(), 16u);
  // The mask must be absent at the row before the last and present at the last one, which fixes
  // the moment it is handed over.
  EXPECT_FALSE(out.rows[14].maskKept);
  EXPECT_TRUE(out.rows[15].maskKept) << "the mask is handed over before the last row";
  ASSERT_EQ(out.mask.size(), 64u);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(out.mask[4 * y], y) << "mask row " << y << " is stored row " << y;
    EXPECT_EQ(out.mask[4 * y + 1], 0xF0);
  }
  EXPECT_EQ(out.afterRelease.liveBitmaps, 0) << "the mask bitmap is given back";

  // Without a mask receiver the colour rows still come and the load succeeds.
  HostSetCallTableSlot(BMPF_SLOT_MASK_RECEIVER, nullptr);
  const LoadOutcome none = RunLoad(file);
  // The slot was changed in a table that outlives the load, so it is restored before later tests
  // need the mask receiver.
  HostResetCallTable();
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.rows.size(), 16u);
  EXPECT_TRUE(none.mask.empty());
  EXPECT_EQ(none.counters.allocations, out.counters.allocations - 2) << "no mask record or mask row taken";
}

TEST(LoadDriver, CursorMaskOfA32PixelWideImage) {
  IconImage im = PlainIconImage(32, 32, 1);
  Bytes body = Bytes{0, 0, 0, 0, 255, 255, 255, 0};
  for (int y = 0; y < 32; ++y) body.U32(0);
  // At 32 pixels a mask row fills its 4 bytes with no padding. Stored low byte first, row y starts
  // with 0x04 + y, so row 31, at byte 124, starts with 0x23.
  for (int y = 0; y < 32; ++y) body.U32(0x01020304u + static_cast<uint32_t>(y));
  im.body = body;
  const LoadOutcome out = RunLoad(IconFile(2, {im}));
  ASSERT_EQ(out.result, 1);
  ASSERT_EQ(out.mask.size(), 128u);
  EXPECT_EQ(out.mask[31 * 4], 0x04 + 31);
}

// With no headers to read, format, size, depth, masks and palette come from the request. The RLE
// bytes 3, 0x12 mean a run of three: at 4 bits the pixels 1, 2, 1, packed as 0x12 0x10, and at 8
// bits three bytes of 0x12. The pair 0, 1 then ends the bitmap and the rest of the row is 0.
TEST(LoadDriver, HeaderlessBits) {
  TempDir dir;
  // 4 junk bytes, then two 16-bit pixels, then RLE4 data at 8.
  const std::string path = dir.Write("raw.bin", Bytes{9, 9, 9, 9}.U16(0xF800).U16(0x07E0).Append({3, 0x12, 0, 1}));
  struct Case {
    const char* name;
    // useOffset decides whether the offset counts at all: with 0 the read starts at the four 9s,
    // even though offset says 8.
    int32_t format, bpp, width, useOffset;
    uint32_t offset, flags, r, g, b;
    int32_t result;
    std::vector<uint8_t> row;
  } cases[] = {
      {"raw 16 bits at an offset", FMT_DIB_RAW, 16, 2, 1, 4, 0, 0, 0, 0, 1, V({0, 0xF8, 0xE0, 0x07})},
      {"masks 5-6-5 convert", FMT_DIB_BITFIELDS, 16, 2, 1, 4, LOADF_MASKS, 0xF800, 0x07E0, 0x1F, 1,
       V({0, 0x7C, 0xE0, 0x03})},
      {"masks 5-5-5 do not", FMT_DIB_BITFIELDS, 16, 2, 1, 4, LOADF_MASKS, 0x7C00, 0x03E0, 0x1F, 1,
       V({0, 0xF8, 0xE0, 0x07})},
      {"other masks are refused", FMT_DIB_BITFIELDS, 16, 2, 1, 4, LOADF_MASKS, 0xF00, 0xF0, 0xF, -9, {}},
      {"RLE4 at an offset", FMT_DIB_RLE4, 4, 8, 1, 8, 0, 0, 0, 0, 1, V({0x12, 0x10, 0, 0})},
      {"no offset: from byte 0 whatever dataOffset holds", FMT_DIB_RAW, 8, 4, 0, 8, 0, 0, 0, 0, 1, V({9, 9, 9, 9})},
      {"RLE8", FMT_DIB_RLE8, 8, 4, 1, 8, 0, 0, 0, 0, 1, V({0x12, 0x12, 0x12, 0})},
      {"depth 3: rows of no bytes", FMT_DIB_RAW, 3, 4, 0, 0, 0, 0, 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadOptions o;
    o.format = c.format;
    o.bitsPerPixel = c.bpp;
    o.width = c.width;
    o.height = 1;
    // A palette size is given only up to 8 bits, for example 16 at 4 bits; deeper records have 0.
    o.colorCount = c.bpp <= 8 ? 1 << c.bpp : 0;
    o.useDataOffset = c.useOffset;
    o.dataOffset = c.offset;
    o.loadFlags = c.flags;
    o.redMask = c.r;
    o.greenMask = c.g;
    o.blueMask = c.b;
    o.colorOrder = 7;
    const LoadOutcome out = RunLoadOnFile(path, o);
    ASSERT_EQ(out.result, c.result);
    // Unlike a load that reads headers, this path never fills the call table.
    EXPECT_EQ(out.counters.callTableFills, 0);
    EXPECT_EQ(out.bitmap.colorOrder, 7) << "the headerless path writes no colour order";
    // A refused case has no row to compare. Depth 3 does go on: it must give one row that holds no
    // bytes.
    if (c.result != 1) continue;
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].bytes, c.row);
  }

  // The palette: the request's with LOADF_PALETTE, else the kernel's default.
  uint8_t palette[1024] = {};
  // Bytes 4 to 6 are entry 1. The rest of the table is black, so these values can come only from
  // the request's palette.
  palette[4] = 10;
  palette[5] = 20;
  palette[6] = 30;
  LoadOptions o;
  o.format = FMT_DIB_RAW;
  o.bitsPerPixel = 8;
  o.width = 4;
  o.height = 1;
  o.colorCount = 256;
  o.loadFlags = LOADF_PALETTE;
  o.palette = palette;
  const LoadOutcome given = RunLoadOnFile(path, o);
  ASSERT_EQ(given.result, 1);
  EXPECT_EQ(Entry(given, 1), V({10, 20, 30}));
  // The palette pointer stays set and only the flag is cleared, so the flag alone must decide
  // which palette is used.
  o.loadFlags = 0;
  const LoadOutcome fallback = RunLoadOnFile(path, o);
  uint8_t defaults[1024] = {};
  KernelPaletteDefault(defaults, 8);
  ASSERT_EQ(fallback.palette.size(), 1024u);
  EXPECT_EQ(std::vector<uint8_t>(defaults, defaults + 1024), fallback.palette);
}

}  // namespace
