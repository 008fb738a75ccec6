// The stand-in's load side: rows stored where they belong, bands, the kept
// mask, and the RGBA view the tool writes out.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host_load.h"
#include "support/load_runner.h"

using namespace bmpf_test;

namespace {

// Loads small images built in memory through two routes and compares the pixels that arrive with
// values worked out by hand. LoadRgba takes the whole path: the bytes go to a temporary file,
// HostLoadFile reads it, and HostBitmapToRgba turns the bitmap into four bytes a pixel. LoadBand
// skips that and fills a LoadRequest itself for fltLoad, so a test can ask for a few stored rows
// and read them back with KernelBitmapGetRow. Both routes end in a check of the live counters, so
// a bitmap one test leaves behind also fails later tests in the same process.
struct Loaded {
  int32_t result;
  uint32_t width, height;
  std::vector<uint8_t> rgba;
};

Loaded LoadRgba(const Bytes& file, int32_t page = 1) {
  TempDir dir;
  const std::string path = dir.Write("f.bin", file);
  BitmapRecord b;
  FileInfoRecord info;
  Loaded out{HostLoadFile(path.c_str(), page, &b, &info), 0, 0, {}};
  // Only a result of 1 leaves a bitmap to read and free; after a refusal the size stays 0 x 0 and
  // rgba stays empty.
  if (out.result == 1) {
    out.width = static_cast<uint32_t>(b.width);
    out.height = static_cast<uint32_t>(b.height);
    out.rgba.resize(4u * out.width * out.height);
    EXPECT_EQ(HostBitmapToRgba(&b, out.rgba.data()), 1);
    KernelBitmapFree(&b);
  }
  // Checked after failed loads too, which is how the refusal tests show that nothing leaked.
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.liveBitmaps, 0);
  EXPECT_EQ(c.livePalettes, 0);
  EXPECT_EQ(c.liveBlocks, 0);
  return out;
}

// Pixels are stored blue, green, red, and each 3-byte row is padded to 4, so 255, 0, 0, 0 is a
// blue row. The negative height marks the file whose top row comes first.
TEST(HostLoad, BothRowOrdersGiveTheSamePicture) {
  // Top row red, bottom row blue; 1 x 2 at 24 bits.
  const Loaded bottomFirst = LoadRgba(Windows40(1, 2, 24, 0, Bytes(), Bytes{255, 0, 0, 0, 0, 0, 255, 0}));
  const Loaded topFirst = LoadRgba(Windows40(1, -2, 24, 0, Bytes(), Bytes{0, 0, 255, 0, 255, 0, 0, 0}));
  ASSERT_EQ(bottomFirst.result, 1);
  ASSERT_EQ(topFirst.result, 1);
  EXPECT_EQ(bottomFirst.rgba, V({255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_EQ(topFirst.rgba, bottomFirst.rgba);
}

// Indices are packed from the high bits down: 0x40 at 1 bit gives 0 then 1, and 0x3C at 4 bits
// gives 3 then 12. In 5-5-5, 0x0421 has 1 in each field, and 1 of 31 scales to 8 of 255.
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

TEST(HostLoad, IconMaskBecomesAlphaAndA32BitIconKeepsItsOwn) {
  IconImage im = PlainIconImage(2, 1, 8);
  im.body = GreyPalette(256).Append({5, 6, 0, 0}).Append({0x40, 0, 0, 0});  // second pixel masked
  const Loaded masked = LoadRgba(IconFile(1, {im}));
  ASSERT_EQ(masked.result, 1);
  EXPECT_EQ(masked.rgba, V({5, 5, 5, 255, 6, 6, 6, 0}));

  // The mask bit for this one pixel is set, which would give alpha 0 if the mask were used; 128
  // can only come from the fourth pixel byte.
  IconImage deep = PlainIconImage(1, 1, 32);
  deep.body = Bytes{10, 20, 30, 128}.Append({0x80, 0, 0, 0});
  const Loaded alpha = LoadRgba(IconFile(1, {deep}));
  ASSERT_EQ(alpha.result, 1);
  EXPECT_EQ(alpha.rgba, V({30, 20, 10, 128})) << "the image's own alpha, not the mask";
}

// A band load of stored rows [first, first + count) of a 24-bit file of one
// row order, into a fresh record; fltLoad's result.
int32_t LoadBand(const std::string& path, int32_t height, int32_t first, int32_t count, BitmapRecord* b,
                 HostLoadTarget* target) {
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  info.format = FMT_BMP;
  memset(b, 0, sizeof *b);
  b->bitsPerPixel = 24;
  // Static because the caller's target keeps a pointer to it after the return. Each call clears
  // and refills the same record, so an earlier target then sees the newer request.
  static LoadRequest r;
  memset(&r, 0, sizeof r);
  *target = HostLoadTarget{&r, 0, 0};
  r.fileName = path.c_str();
  r.bitmap = b;
  r.rowCallback = HostRowCallback;
  r.callbackData = target;
  r.readBufferSize = 64;
  r.fileInfo = &info;
  r.bandOnly = 1;
  r.bandRowCount = count;
  r.bandFirstRow = first;                        // top row first
  // With 6 rows, first 3 and count 2 this is 1: stored rows 3 and 4 of a bottom-first file are
  // rows 2 and 1 from the top, so the band starts at top row 1.
  r.bandTopOffset = std::abs(height) - count - first;  // bottom row first: the same stored rows
  return fltLoad(&r);
}

TEST(HostLoad, BandRowsLandAtTheirStoredRowsAndTheStorageHoldsTheBandAlone) {
  TempDir dir;
  Bytes pixels;
  // Stored row y begins with y + 1, so no row starts with 0 and a row that was never filled cannot
  // pass for a loaded one.
  for (uint32_t y = 0; y < 6; ++y) pixels.U8(y + 1).U8(0).U8(0).U8(0);
  for (int32_t height : {6, -6}) {
    SCOPED_TRACE(height);
    const std::string path = dir.Write("band.bmp", Windows40(1, height, 24, 0, Bytes(), pixels));
    BitmapRecord b;
    HostLoadTarget target;
    ASSERT_EQ(LoadBand(path, height, 3, 2, &b, &target), 1);
    EXPECT_EQ(target.rowsStored, 2);
    int32_t first = -1, rows = -1;
    ASSERT_EQ(HostBitmapBand(&b, &first, &rows), 1);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(rows, 2);
    for (int32_t y = 0; y < 6; ++y) {
      uint8_t px[4] = {};
      const bool held = y == 3 || y == 4;
      EXPECT_EQ(KernelBitmapGetRow(&b, px, y, 4), held ? 1 : 0) << "stored row " << y;
      if (held) {
        EXPECT_EQ(px[0], y + 1) << "stored row " << y;
      }
    }
    KernelBitmapFree(&b);
  }
}

// A band of an image far larger than the stand-in will hold at once (1.2
// GB of pixels, a sparse file): the load holds its 16 rows only.
TEST(HostLoad, ABandOfAnImageTooLargeToHoldLoads) {
  TempDir dir;
  const int32_t width = 20000, rows = 20000;
  // 60000 bytes, already a multiple of 4, so the rows need no padding.
  const uint32_t stride = width * 3;
  for (int32_t height : {rows, -rows}) {
    SCOPED_TRACE(height);
    const Bytes head = Windows40(width, height, 24, 0, Bytes(), Bytes());
    const std::string path = dir.Write("large.bmp", head);
    const int32_t first = 12345, count = 16;
    {
      std::FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      for (int32_t i = 0; i < count; ++i) {  // the first byte of each band row is its number
        // The offset is computed in off_t; band row 0 lies 12345 * 60000 = 740,700,000 bytes past
        // the header.
        ASSERT_EQ(fseeko(f, static_cast<off_t>(head.size()) + off_t{first + i} * stride, SEEK_SET), 0);
        std::fputc(i + 1, f);
      }
      // Extends the file to its full length without writing the rows between, which read as
      // zeroes.
      ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(head.size()) + off_t{rows} * stride), 0);
      // Closing flushes the last bytes from the stdio buffer, so it must come before the load
      // opens the file.
      std::fclose(f);
    }
    BitmapRecord b;
    HostLoadTarget target;
    ASSERT_EQ(LoadBand(path, height, first, count, &b, &target), 1);
    EXPECT_EQ(target.rowsStored, count);
    int32_t held = 0, heldRows = 0;
    ASSERT_EQ(HostBitmapBand(&b, &held, &heldRows), 1);
    EXPECT_EQ(held, first);
    EXPECT_EQ(heldRows, count);
    std::vector<uint8_t> row(stride);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(KernelBitmapGetRow(&b, row.data(), first + i, stride), 1);
      EXPECT_EQ(row[0], i + 1);
    }
    // The first row past the band, 12361, exists in the file but must be refused by the storage.
    EXPECT_EQ(KernelBitmapGetRow(&b, row.data(), first + count, stride), 0);
    KernelBitmapFree(&b);
  }
  // This test does not go through LoadRgba, so it checks the counters itself.
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.liveBitmaps, 0);
  EXPECT_EQ(c.livePalettes, 0);
}

TEST(HostLoad, RefusalsLeaveNothingBehind) {
  EXPECT_EQ(LoadRgba(Bytes{'X', 'Y', 0, 0}).result, BMPF_NOT_MINE);
  // Known to fltInfo, cut short in its palette for fltLoad.
  EXPECT_EQ(LoadRgba(Windows40(2, 2, 8, 0, GreyPalette(3), Bytes())).result, BMPF_ERR_SHORT_DATA);
}

}  // namespace
