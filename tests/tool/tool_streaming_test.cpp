// Conversions a band at a time (read/band_rows, save/band_saves.h) against
// the same conversions of the image held whole: every depth that streams,
// both row orders, PNG and bitmap outputs; which conversions stream; and a
// band read that fails part-way, which leaves no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/convert.h"
#include "imgkernel_host.h"
#include "pixels/pixel_limit.h"
#include "read/band_rows.h"
#include "read/input_image.h"
#include "report/messages.h"
#include "support/bitmap_files.h"
#include "support/temp_files.h"
#include "save/png_from_image.h"
#include "save/bitmap_save.h"
#include "save/band_saves.h"

namespace {

using bmpf_test::Bytes;
using bmpf_test::TempDir;
using namespace bmpf_tool;

constexpr int32_t kWidth = 37, kHeight = 29;

uint32_t Stride(int32_t width, uint16_t bits) { return (static_cast<uint32_t>(width) * bits + 31) / 32 * 4; }

// Rows of pseudo-random bytes, padding included (a load keeps what the file
// holds there); `colours` > 0 draws 24-bit pixels from that many colours.
Bytes Pixels(int32_t width, int32_t height, uint16_t bits, uint32_t colours = 0) {
  Bytes b;
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t i = 0; i < Stride(width, bits); ++i) {
      if (colours && i % 3 == 0 && i + 2 < static_cast<uint32_t>(width) * 3) {
        const uint32_t c = (next() >> 16) % colours;
        b.U8(c * 40).U8(c * 7).U8(255 - c);
        i += 2;
      } else {
        b.U8(next() >> 24);
      }
    }
  }
  return b;
}

// A bitmap of a 40-byte header, then `before` (palette or masks), then pixels.
Bytes Plain(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& before,
            const Bytes& pixels) {
  bmpf_test::InfoFields f;
  f.width = width;
  f.height = height;
  f.bitsPerPixel = bits;
  f.compression = compression;
  return bmpf_test::BitmapFile(bmpf_test::InfoHeader(f), before, pixels);
}

Bytes Palette(uint32_t n) {
  Bytes p;
  for (uint32_t i = 0; i < n; ++i) p.U8(i * 3).U8(255 - i).U8(i * 7).U8(0);
  return p;
}

struct Source {
  const char* name;
  uint16_t bits;
  uint32_t compression;
  Bytes before;  // palette or bit-field masks
  uint32_t colours = 0;
};

std::vector<Source> Sources() {
  return {
      {"1 bit", 1, 0, Palette(2)},
      {"4 bits", 4, 0, Palette(16)},
      {"8 bits", 8, 0, Palette(256)},
      {"8 bits, 40 palette entries", 8, 0, Palette(40)},
      {"16 bits 5-5-5", 16, 0, Bytes()},
      {"16 bits 5-6-5 bit fields", 16, 3, Bytes().U32(0xF800).U32(0x07E0).U32(0x001F)},
      {"24 bits", 24, 0, Bytes()},
      {"24 bits of 5 colours", 24, 0, Bytes(), 5},
  };
}

Bytes SourceFile(const Source& s, int32_t height) {
  bmpf_test::InfoFields f;
  f.width = kWidth;
  f.height = height;
  f.bitsPerPixel = s.bits;
  f.compression = s.compression;
  f.xPelsPerMeter = f.yPelsPerMeter = 2835;
  f.colorsUsed = s.bits <= 8 ? static_cast<uint32_t>(s.before.size() / 4) : 0;
  return bmpf_test::BitmapFile(bmpf_test::InfoHeader(f), s.before,
                               Pixels(kWidth, height < 0 ? -height : height, s.bits, s.colours));
}

// The file's pixels as RGBA, through the tool's own loading.
std::vector<uint8_t> Decoded(const std::string& path) {
  Input input;
  EXPECT_EQ(input.Open(path), "");
  RgbaImage image;
  EXPECT_EQ(LoadInputPage(input, 1, Switches{}, &image), "") << path;
  return image.pixels;
}

std::vector<uint8_t> FileBytes(const std::string& path) { return bmpf_test::ReadWholeFile(path); }

// The bytes of a PNG's header that give its depth and colour type.
std::string PngKind(const std::string& path) {
  const std::vector<uint8_t> b = FileBytes(path);
  return b.size() > 25 ? std::to_string(b[24]) + "-bit, colour type " + std::to_string(b[25]) : "no PNG";
}

class Streamed {
 public:
  explicit Streamed(const std::string& path) {
    EXPECT_EQ(input.Open(path), "");
    EXPECT_TRUE(ReadsByBands(input, 1, &info));
    // Bands of three rows: about ten of them, met in both directions.
    rows = std::make_unique<BandRows>(3 * static_cast<uint32_t>(Stride(kWidth, static_cast<uint16_t>(info.bitsPerPixel))));
    EXPECT_EQ(rows->Open(input, 1, info), "");
  }
  Input input;
  FileInfoRecord info;
  std::unique_ptr<BandRows> rows;
};

TEST(StreamedConversions, WriteWhatTheHeldImageWrites) {
  const Switches quiet{true};
  TempDir dir;
  for (const Source& s : Sources()) {
    for (const int32_t height : {kHeight, -kHeight}) {
      SCOPED_TRACE(std::string(s.name) + (height < 0 ? ", top row first" : ", bottom row first"));
      const std::string in = dir.Write("in.bmp", SourceFile(s, height));
      Input input;
      ASSERT_EQ(input.Open(in), "");
      {
        Streamed streamed(in);
        ASSERT_TRUE(StreamsToPng(streamed.rows->Image()));
        ASSERT_EQ(StreamPng(dir.Path("streamed.png"), *streamed.rows, png_codec::PngOptions()), "");
        SourceImage held;
        ASSERT_EQ(LoadInputSource(input, 1, quiet, &held), "");
        ASSERT_EQ(WritePng(dir.Path("held.png"), held), "");
        EXPECT_EQ(PngKind(dir.Path("streamed.png")), PngKind(dir.Path("held.png")));
        EXPECT_EQ(Decoded(dir.Path("streamed.png")), Decoded(dir.Path("held.png")));
        // Both share their layout: it must give the pixels the bitmap's
        // own RGBA copy gives.
        EXPECT_EQ(Decoded(dir.Path("held.png")), Decoded(in));
      }
      for (const int32_t format : {FMT_BMP, FMT_BMP_RLE, FMT_OS2_V2}) {
        for (const int32_t asked : {0, 8, 16, 24, 32}) {
          if (asked != 0 && !FormatTakesDepth(format, asked)) continue;
          SCOPED_TRACE("format " + std::to_string(format) + ", depth " + std::to_string(asked));
          Streamed streamed(in);
          std::string error;
          const int32_t depth = asked ? asked : StreamDefaultDepth(format, *streamed.rows, &error);
          ASSERT_EQ(error, "");
          SourceImage held;
          ASSERT_EQ(LoadInputSource(input, 1, quiet, &held), "");
          if (asked == 0) {
            EXPECT_EQ(depth, DefaultDepth(format, held));
          }
          if (!StreamsAt(streamed.rows->Image(), depth)) continue;
          ASSERT_EQ(StreamBitmap(dir.Path("streamed.bmp"), *streamed.rows, format, depth), "");
          ASSERT_EQ(SaveImage(dir.Path("held.bmp"), held, format, depth, 0, -1), "");
          EXPECT_EQ(FileBytes(dir.Path("streamed.bmp")), FileBytes(dir.Path("held.bmp")));
        }
      }
    }
  }
  HostCounters c;
  HostGetCounters(&c);
  EXPECT_EQ(c.liveBitmaps, 0);
  EXPECT_EQ(c.openFiles, 0);
  EXPECT_EQ(HostLiveSaves(), 0);
}

// Only what rows alone make streams: a reduction to a smaller palette, and
// inputs that are not stored rows all in their file or whose pixels bmpf
// reads itself, are held.
TEST(StreamedConversions, StreamOnlyWhatRowsAloneMake) {
  TempDir dir;
  Streamed eight(dir.Write("8.bmp", SourceFile(Sources()[2], kHeight)));
  EXPECT_TRUE(StreamsAt(eight.rows->Image(), 8));
  EXPECT_TRUE(StreamsAt(eight.rows->Image(), 24));
  EXPECT_FALSE(StreamsAt(eight.rows->Image(), 4));
  Streamed four(dir.Write("4.bmp", SourceFile(Sources()[1], kHeight)));
  EXPECT_TRUE(StreamsAt(four.rows->Image(), 8));
  EXPECT_FALSE(StreamsAt(four.rows->Image(), 1));
  Streamed deep(dir.Write("24.bmp", SourceFile(Sources()[6], kHeight)));
  EXPECT_TRUE(StreamsAt(deep.rows->Image(), 16));
  EXPECT_FALSE(StreamsAt(deep.rows->Image(), 8));

  const Bytes whole = SourceFile(Sources()[6], kHeight);
  struct Case {
    const char* name;
    Bytes file;
  } held[] = {
      {"rows missing at the end", Bytes(whole).Resize(whole.size() - 10)},
      {"RLE8", Plain(2, 1, 8, 1, Palette(256), Bytes{2, 7, 0, 1})},
      {"32 bits", Plain(1, 1, 32, 0, Bytes(), Bytes{1, 2, 3, 4})},
      {"16-bit masks bmpf reads itself", Plain(1, 1, 16, 3, Bytes().U32(0x0F00).U32(0x00F0).U32(0x000F), Bytes{1, 2, 0, 0})},
  };
  for (const Case& c : held) {
    SCOPED_TRACE(c.name);
    Input input;
    ASSERT_EQ(input.Open(dir.Write("held.bmp", c.file)), "");
    FileInfoRecord info;
    EXPECT_FALSE(ReadsByBands(input, 1, &info));
  }
}

// A read that fails part-way through the bands (an I/O error the stand-in
// injects) fails the conversion naming the input, and leaves neither the
// output nor its temporary file.
TEST(StreamedConversions, AReadThatFailsPartWayLeavesNoOutput) {
  const Switches quiet{true};
  TempDir dir;
  const Bytes big = Plain(3000, 1500, 24, 0, Bytes(), Pixels(3000, 1500, 24));  // 13 MB: seven bands
  const std::string large = dir.Write("large.bmp", big);
  for (const char* format : {"png", "bmp"}) {
    SCOPED_TRACE(format);
    ConvertArgs a;
    a.switches = quiet;
    a.format = std::string(format) == "png" ? 0 : FMT_BMP;
    a.formatGiven = true;
    a.depth = a.format ? 24 : 0;
    const std::string out = dir.Path(std::string("out.") + format);
    bool skipped = false;
    HostResetCounters();
    ASSERT_EQ(ConvertFile(a, large, out, &skipped).Text(), "");
    HostCounters c;
    HostGetCounters(&c);
    std::filesystem::remove(out);
    HostFailRead(c.reads * 2 / 3, -1);
    const std::string error = ConvertFile(a, large, out, &skipped).Text();
    HostClearFaults();
    EXPECT_NE(error.find(large + ": a read of the file failed"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) {
      EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos) << entry.path();
    }
  }
}

// A streamed image is held to the pixel limit, but not to what an image
// held in this process's memory could be.
TEST(StreamedConversions, ThePixelLimitHoldsForStreamedImages) {
  const Switches quiet{true};
  TempDir dir;
  const std::string in = dir.Write("in.bmp", SourceFile(Sources()[6], kHeight));
  ConvertArgs a;
  a.switches = quiet;
  bool skipped = false;
  SetPixelLimit(100);
  EXPECT_EQ(ConvertFile(a, in, dir.Path("out.png"), &skipped).Text(),
            in + ": image of 37 x 29 is over the limit of 100 pixels; --max-pixels raises it");
  SetPixelLimit(0);
  EXPECT_EQ(CheckPixelLimit(30000, 20000), "");
  EXPECT_NE(CheckPixels(30000, 20000), "");
  SetPixelLimit(kDefaultPixelLimit);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
}

}  // namespace
