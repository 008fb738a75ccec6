// The stand-in's load side: rows stored where they belong, bands, the kept
// mask, and the RGBA view the tool writes out.
#include <gtest/gtest.h>

#include "host_load.h"
#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// Width, height and rgba are filled only when result is 1; after a refusal they stay 0 and empty.
struct Loaded {
  int32_t result;
  uint32_t width, height;
  std::vector<uint8_t> rgba;
};

// Writes the bytes to a temporary file, loads that page, converts the bitmap to 4 bytes a pixel
// and frees it. The counter checks at the end run after failed loads too and expect plain zeroes,
// so a caller must hold no kernel bitmap, palette or block of its own.
Loaded LoadRgba(const Bytes& file, int32_t page = 1) {
  TempDir dir;
  const std::string path = dir.Write("f.bin", file);
  BitmapRecord b;
  FileInfoRecord info;
  Loaded out{HostLoadFile(path.c_str(), page, &b, &info), 0, 0, {}};
  if (out.result == 1) {
    out.width = static_cast<uint32_t>(b.width);
    out.height = static_cast<uint32_t>(b.height);
    out.rgba.resize(4u * out.width * out.height);
    EXPECT_EQ(HostBitmapToRgba(&b, out.rgba.data()), 1);
    KernelBitmapFree(&b);
  }
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.liveBitmaps, 0);
  EXPECT_EQ(c.livePalettes, 0);
  EXPECT_EQ(c.liveBlocks, 0);
  return out;
}

// Pixels are stored blue, green, red, and a 3-byte row is padded to 4. The first file holds the
// blue row then the red one; the second, with height -2, holds them the other way round.
TEST(HostLoad, BothRowOrdersGiveTheSamePicture) {
  // Top row red, bottom row blue; 1 x 2 at 24 bits.
  const Loaded bottomFirst = LoadRgba(Windows40(1, 2, 24, 0, Bytes(), Bytes{255, 0, 0, 0, 0, 0, 255, 0}));
  const Loaded topFirst = LoadRgba(Windows40(1, -2, 24, 0, Bytes(), Bytes{0, 0, 255, 0, 255, 0, 0, 0}));
  ASSERT_EQ(bottomFirst.result, 1);
  ASSERT_EQ(topFirst.result, 1);
  EXPECT_EQ(bottomFirst.rgba, V({255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_EQ(topFirst.rgba, bottomFirst.rgba);
}

// Indexes are packed from the high bits down: 0x40 gives 0 and 1, 0x3C gives 3 and 12. Palette
// entries are blue first, so 10, 20, 30 comes out as 30, 20, 10. In 0x0421 each 5-bit channel is 1
// of 31, which widens to 8 of 255.
TEST(HostLoad, PixelsOfEveryDepth) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"1 bit through the palette", Windows40(2, 1, 1, 0, Bytes{0, 0, 0, 0, 10, 20, 30, 0}, Bytes{0x40, 0, 0, 0}),
       V({0, 0, 0, 255, 30, 20, 10, 255})},
      {"4 bits", Windows40(2, 1, 4, 0, GreyPalette(16), Bytes{0x3C, 0, 0, 0}), V({3, 3, 3, 255, 12, 12, 12, 255})},
      {"8 bits past the stored colours is black", Windows40(2, 1, 8, 0, GreyPalette(4), Bytes{3, 9, 0, 0}, 4),
       V({3, 3, 3, 255, 0, 0, 0, 255})},
      {"16 bits as 5-5-5", Windows40(2, 1, 16, 0, Bytes(), Bytes().U16(0x7C00).U16(0x0421)),
       V({255, 0, 0, 255, 8, 8, 8, 255})},
      {"32-bit bitmap: the fourth byte is not alpha", Windows40(1, 1, 32, 0, Bytes(), Bytes{1, 2, 3, 4}),
       V({3, 2, 1, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded out = LoadRgba(c.file);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.rgba, c.rgba);
  }
}

// A set mask bit hides its pixel: 0x40 gives the second one alpha 0 while its colour 6 is kept.
TEST(HostLoad, IconMaskBecomesAlphaAndA32BitIconKeepsItsOwn) {
  IconImage im = PlainIconImage(2, 1, 8);
  im.body = GreyPalette(256).Append({5, 6, 0, 0}).Append({0x40, 0, 0, 0});  // second pixel masked
  const Loaded masked = LoadRgba(IconFile(1, {im}));
  ASSERT_EQ(masked.result, 1);
  EXPECT_EQ(masked.rgba, V({5, 5, 5, 255, 6, 6, 6, 0}));

  // Mask bit 0x80 would hide this single pixel, so alpha 128 can come only from the image's fourth
  // byte.
  IconImage deep = PlainIconImage(1, 1, 32);
  deep.body = Bytes{10, 20, 30, 128}.Append({0x80, 0, 0, 0});
  const Loaded alpha = LoadRgba(IconFile(1, {deep}));
  ASSERT_EQ(alpha.result, 1);
  EXPECT_EQ(alpha.rgba, V({30, 20, 10, 128})) << "the image's own alpha, not the mask";
}

TEST(HostLoad, BandRowsLandAtTheirStoredRows) {
  TempDir dir;
  Bytes pixels;
  for (uint32_t y = 0; y < 6; ++y) pixels.U8(y + 1).U8(0).U8(0).U8(0);
  for (int32_t height : {6, -6}) {
    SCOPED_TRACE(height);
    const std::string path = dir.Write("band.bmp", Windows40(1, height, 24, 0, Bytes(), pixels));
    FileInfoRecord info;
    memset(&info, 0, sizeof info);
    info.format = FMT_BMP;
    info.width = 1;
    BitmapRecord b;
    memset(&b, 0, sizeof b);
    b.bitsPerPixel = 24;
    LoadRequest r;
    memset(&r, 0, sizeof r);
    // Target and request point at each other, so both must live until fltLoad returns. The target
    // holds an address, so the request can be filled in afterwards.
    HostLoadTarget target = {&r, 0, 0};
    r.fileName = path.c_str();
    r.bitmap = &b;
    r.rowCallback = HostRowCallback;
    r.callbackData = &target;
    r.readBufferSize = 64;
    r.fileInfo = &info;
    r.bandOnly = 1;
    r.bandRowCount = 2;
    r.bandFirstRow = 3;   // top row first: stored rows 3 and 4
    r.bandTopOffset = 1;  // bottom row first: 6 - 2 - 1 = stored rows 3 and 4
    ASSERT_EQ(fltLoad(&r), 1);
    EXPECT_EQ(target.rowsStored, 2);
    const uint8_t* px = HostBitmapPixels(&b);
    ASSERT_NE(px, nullptr);
    // One 24-bit pixel pads to a 4-byte row, so px[4 * y] is the blue byte of row y: 4 and 5 in
    // rows 3 and 4, 0 elsewhere.
    for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(px[4 * y], (y == 3 || y == 4) ? y + 1 : 0) << "bitmap row " << y;
    KernelBitmapFree(&b);
  }
}

// The counter checks inside LoadRgba are what show that a refused load released everything.
TEST(HostLoad, RefusalsLeaveNothingBehind) {
  EXPECT_EQ(LoadRgba(Bytes{'X', 'Y', 0, 0}).result, BMPF_NOT_MINE);
  // Known to fltInfo, cut short in its palette for fltLoad.
  EXPECT_EQ(LoadRgba(Windows40(2, 2, 8, 0, GreyPalette(3), Bytes())).result, BMPF_ERR_SHORT_DATA);
}

}  // namespace
