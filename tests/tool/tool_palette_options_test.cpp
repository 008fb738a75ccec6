// The words of --dither and --palette, and the reduction each output gets
// from them: the default dither by output, the depth a fixed palette takes.
#include <gtest/gtest.h>

#include <set>

#include "pixels/fixed_palettes.h"
#include "pixels/palette_options.h"
#include "save/reduction.h"

namespace bmpf_tool {
namespace {

TEST(DitherWords, AreReadWithTheirLevelOrMatrix) {
  struct Case {
    const char* word;
    DitherKind kind;
    float level;
    uint32_t size;
  };
  // A bare word keeps level 1 and matrix size 8. A value changes only its own field: "fs=0.25"
  // sets the level and leaves the size at 8, "ordered=2" sets the size and leaves the level at 1.
  const Case good[] = {
      {"none", DitherKind::kNone, 1.f, 8},       {"fs", DitherKind::kFs, 1.f, 8},
      {"fs=0", DitherKind::kFs, 0.f, 8},         {"fs=0.25", DitherKind::kFs, 0.25f, 8},
      {"fs=1", DitherKind::kFs, 1.f, 8},         {"fs=1.0", DitherKind::kFs, 1.f, 8},
      {"ordered", DitherKind::kOrdered, 1.f, 8}, {"ordered=2", DitherKind::kOrdered, 1.f, 2},
      {"ordered=4", DitherKind::kOrdered, 1.f, 4},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.word);
    DitherChoice d;
    ASSERT_EQ(ParseDither(c.word, &d), "");
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_FLOAT_EQ(d.level, c.level);
    EXPECT_EQ(d.orderedSize, c.size);
  }
  // Words are case-sensitive, a level must lie in 0 to 1, and nothing may follow the number.
  // "fs=1e-1" is refused for its form, since 0.1 itself is in range.
  for (const char* bad : {"", "FS", "fs=", "fs=1.5", "fs=-0.1", "fs=0.5x", "fs=nan", "fs=1e-1", "ordered=3",
                          "ordered=16", "ordered=", "ordered=8x", "riemersma", "none=1"}) {
    SCOPED_TRACE(bad);
    DitherChoice d;
    // A known kind is set first, so a parser that stored kFs or kNone before refusing the word
    // would be caught below.
    d.kind = DitherKind::kOrdered;
    EXPECT_NE(ParseDither(bad, &d), "");
    EXPECT_EQ(d.kind, DitherKind::kOrdered) << "a refused word leaves the choice alone";
  }
}

TEST(PaletteWords, NameAPaletteOrAFile) {
  PaletteChoice p;
  ASSERT_EQ(ParsePalette("windows16", &p), "");
  EXPECT_EQ(p.kind, PaletteKind::kWindows16);
  ASSERT_EQ(ParsePalette("web", &p), "");
  EXPECT_EQ(p.kind, PaletteKind::kWeb);
  // The folder prefix makes this a file path, which is how a file that shares its name with a
  // built-in palette can be reached.
  ASSERT_EQ(ParsePalette("./web", &p), "");
  EXPECT_EQ(p.kind, PaletteKind::kFile);
  EXPECT_EQ(p.file, "./web");
  EXPECT_NE(ParsePalette("", &p), "");
}

TEST(FixedPalettes, HoldTheirColours) {
  const std::vector<uint8_t> vga = Windows16Palette(), web = WebPalette();
  // Each entry takes four bytes: blue, green, red and a zero. Entry n therefore starts at byte 4n,
  // and bytes 36 to 39 below are entry 9.
  ASSERT_EQ(vga.size(), 16u * 4);
  ASSERT_EQ(web.size(), 216u * 4);
  // Windows' 4-bit palette: black first, silver at 7, grey at 8, white last (blue, green, red).
  EXPECT_EQ(std::vector<uint8_t>(vga.begin(), vga.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(vga.begin() + 4, vga.begin() + 8), (std::vector<uint8_t>{0, 0, 128, 0}));
  EXPECT_EQ(std::vector<uint8_t>(vga.begin() + 28, vga.begin() + 32), (std::vector<uint8_t>{192, 192, 192, 0}));
  EXPECT_EQ(std::vector<uint8_t>(vga.begin() + 36, vga.begin() + 40), (std::vector<uint8_t>{0, 0, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(vga.end() - 4, vga.end()), (std::vector<uint8_t>{255, 255, 255, 0}));
  // Multiples of 51 in a byte are 0, 51, 102, 153, 204 and 255, so three channels make 6 x 6 x 6 =
  // 216 colours. With 216 entries on that grid and no two alike, the palette must hold the whole
  // cube.
  std::set<uint32_t> cube;
  for (size_t i = 0; i < web.size(); i += 4) {
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(web[i + k] % 51, 0) << i / 4;
    cube.insert(uint32_t{web[i]} << 16 | uint32_t{web[i + 1]} << 8 | web[i + 2]);
  }
  EXPECT_EQ(cube.size(), 216u);
}

// The dither each output gets when none is asked for, and the one asked
// for wins everywhere.
TEST(Reduction, DefaultDitherFollowsTheOutput) {
  struct Case {
    const char* name;
    int32_t format;
    uint32_t side;
    DitherKind want;
  };
  // Side matters only for icons and cursors here: 32 gets no dither and 33 gets kFs, while a
  // bitmap of 16 still gets kFs. RLE gets none even at 640.
  const Case cases[] = {
      {"bitmap", FMT_BMP, 640, DitherKind::kFs},       {"small bitmap", FMT_BMP, 16, DitherKind::kFs},
      {"OS/2 bitmap", FMT_OS2_V2, 300, DitherKind::kFs}, {"RLE", FMT_BMP_RLE, 640, DitherKind::kNone},
      {"icon of 16", FMT_ICO, 16, DitherKind::kNone},  {"icon of 32", FMT_ICO, 32, DitherKind::kNone},
      {"icon of 33", FMT_ICO, 33, DitherKind::kFs},    {"cursor of 48", FMT_CUR, 48, DitherKind::kFs},
      {"cursor of 32", FMT_CUR, 32, DitherKind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reduction r;
    EXPECT_EQ(DitherFor(r, c.format, c.side).kind, c.want);
    // This must agree with DitherFor above; with no palette chosen, the entries pointer stays
    // null.
    const HostReduction how = ToHostReduction(r, c.format, c.side);
    EXPECT_EQ(how.dither, c.want == DitherKind::kFs ? HOST_DITHER_FS : HOST_DITHER_NONE);
    EXPECT_FLOAT_EQ(how.level, 1.f);
    EXPECT_EQ(how.entries, nullptr);
    // The defaults are checked before this line because it changes r. From here the asked-for
    // dither must win, even for RLE and small icons, whose default is none.
    ASSERT_EQ(ParseDither("ordered=2", &r.dither), "");
    EXPECT_EQ(ToHostReduction(r, c.format, c.side).dither, HOST_DITHER_ORDERED);
    EXPECT_EQ(ToHostReduction(r, c.format, c.side).orderedSize, 2u);
  }
}

TEST(Reduction, FixedPalettesTakeTheDepthThatHoldsThem) {
  struct Case {
    const char* word;
    int32_t format;
    int32_t depth;
  };
  const Case cases[] = {{"windows16", FMT_BMP, 4}, {"web", FMT_BMP, 8}, {"windows16", FMT_ICO, 4},
                        {"web", FMT_BMP_RLE, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Reduction r;
    ASSERT_EQ(ParsePalette(c.word, &r.palette), "");
    // ParsePalette only records the choice; the colours must be loaded into r.entries before the
    // depth checks and ToHostReduction use them.
    ASSERT_EQ(LoadPalette(Switches{}, &r).Text(), "");
    EXPECT_EQ(PaletteDepth(r, c.format), c.depth);
    EXPECT_EQ(CheckPaletteDepth(r, c.depth), "");
    // One indexed depth too small for the palette: 4 bits hold 16 colours, fewer than web's 216,
    // and 1 bit holds 2, fewer than the 16 of windows16.
    EXPECT_NE(CheckPaletteDepth(r, c.depth == 8 ? 4 : 1), "");
    EXPECT_NE(CheckPaletteDepth(r, 24), "");
    const HostReduction how = ToHostReduction(r, c.format, 64);
    // The result points into r.entries rather than at a copy, so r must outlive it and its entries
    // must not be resized meanwhile.
    EXPECT_EQ(how.entries, r.entries.data());
    EXPECT_EQ(how.entryCount, r.entries.size() / 4);
  }
  // Two colours take 1 bit, RLE's smallest depth 4; no fixed palette, no depth.
  Reduction two;
  two.palette.kind = PaletteKind::kFile;
  // Eight bytes are two entries, black and white, filled in by hand so that no file has to be
  // loaded.
  two.entries = {0, 0, 0, 0, 255, 255, 255, 0};
  EXPECT_EQ(PaletteDepth(two, FMT_BMP), 1);
  EXPECT_EQ(PaletteDepth(two, FMT_BMP_RLE), 4);
  EXPECT_EQ(PaletteDepth(Reduction(), FMT_BMP), 0);
  // Without a fixed palette there is nothing to fit, so the 24 bits refused above pass here.
  EXPECT_EQ(CheckPaletteDepth(Reduction(), 24), "");
}

}  // namespace
}  // namespace bmpf_tool
