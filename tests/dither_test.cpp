// Reductions to a palette with a dither or a fixed palette: the ordered
// dither's pattern, error diffusion against banding, fixed palettes that
// give only their entries, and icon pages whose hidden pixels need black.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "host_load.h"
#include "host_save.h"
#include "support/temp_files.h"

namespace {

using Rgba = std::vector<uint8_t>;

struct Reduced {
  std::vector<uint8_t> indices, entries;
};

HostReduction Dither(int32_t kind, float level = 1.f, uint32_t n = 8) { return {kind, level, n, nullptr, 0}; }

HostReduction Fixed(const std::vector<uint8_t>& entries, int32_t kind = HOST_DITHER_NONE, uint32_t n = 8) {
  return {kind, 1.f, n, entries.data(), static_cast<uint32_t>(entries.size() / 4)};
}

// Reduces a copy of the pixels; fails the test when the reduction does.
Reduced Reduce(Rgba px, uint32_t w, uint32_t h, uint32_t colors, const HostReduction* how) {
  Reduced r{std::vector<uint8_t>(size_t{w} * h), std::vector<uint8_t>(4 * colors)};
  EXPECT_EQ(HostReduceToPalette(px.data(), w, h, colors, how, r.indices.data(), r.entries.data()), 1);
  return r;
}

// A grey of `level` everywhere.
Rgba Flat(uint32_t w, uint32_t h, uint8_t level) {
  Rgba px(size_t{w} * h * 4, 255);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = level;
  return px;
}

// Grey rising from black on the left to white on the right.
Rgba Ramp(uint32_t w, uint32_t h) {
  Rgba px(size_t{w} * h * 4, 255);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / (w - 1));
    }
  }
  return px;
}

// Each pixel's grey as its palette entry shows it.
std::vector<double> Shown(const Reduced& r) {
  std::vector<double> grey;
  for (uint8_t i : r.indices) grey.push_back((r.entries[4 * i] + r.entries[4 * i + 1] + r.entries[4 * i + 2]) / 3.0);
  return grey;
}

// The banding a reduction leaves in a ramp: the mean distance of the mean
// shown grey of each band of 8 columns (the width of the largest dither
// matrix) from the source's (within the greys the palette spans), which a
// dither that mixes neighbouring entries makes small and nearest-entry
// steps leave large.
double Banding(const Reduced& r, uint32_t w, uint32_t h) {
  const std::vector<double> grey = Shown(r);
  const double lo = *std::min_element(grey.begin(), grey.end()), hi = *std::max_element(grey.begin(), grey.end());
  double sum = 0;
  for (uint32_t band = 0; band < w; band += 8) {
    double shown = 0, source = 0;
    for (uint32_t x = band; x < band + 8; ++x) {
      for (uint32_t y = 0; y < h; ++y) shown += grey[size_t{y} * w + x];
      source += std::min(hi, std::max(lo, x * 255.0 / (w - 1))) * h;
    }
    sum += std::fabs(shown - source) / (8 * h);
  }
  return sum / (w / 8);
}

const std::vector<uint8_t> kBlackWhite = {0, 0, 0, 0, 255, 255, 255, 0};

// The classic 4 x 4 Bayer matrix, rows top first.
const uint32_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A flat grey of k/16 into black and white under a 4 x 4 ordered dither
// lights the k cells of the Bayer matrix with the highest values, the same
// in every tile; and a 2 x 2 one lights the same share of a 2 x 2 tile.
TEST(OrderedDither, FlatGreysLightTheBayerCellsOfTheirLevel) {
  for (uint32_t k = 0; k <= 16; ++k) {
    SCOPED_TRACE(k);
    const uint8_t level = static_cast<uint8_t>(std::lround(k * 255.0 / 16));
    const HostReduction how = Fixed(kBlackWhite, HOST_DITHER_ORDERED, 4);
    const Reduced r = Reduce(Flat(12, 8, level), 12, 8, 2, &how);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 12; ++x)
        EXPECT_EQ(r.indices[y * 12 + x], kBayer4[y % 4][x % 4] >= 16 - k ? 1 : 0) << x << "," << y;
    }
  }
  const HostReduction two = Fixed(kBlackWhite, HOST_DITHER_ORDERED, 2);
  const Reduced quarter = Reduce(Flat(4, 4, 64), 4, 4, 2, &two);
  EXPECT_EQ(quarter.indices, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
}

// A smooth ramp into black and white under a 4 x 4 ordered dither: each
// 4 x 4 tile lights the cells of the Bayer matrix from its highest value
// down, as many as its greys ask for, more from tile to tile rightwards.
TEST(OrderedDither, ARampLightsTheBayerPatternTileByTile) {
  const uint32_t w = 256, h = 8;
  const HostReduction how = Fixed(kBlackWhite, HOST_DITHER_ORDERED, 4);
  const Reduced r = Reduce(Ramp(w, h), w, h, 2, &how);
  uint32_t before = 0;
  for (uint32_t tile = 0; tile < w / 4; ++tile) {
    SCOPED_TRACE(tile);
    for (uint32_t ty = 0; ty < h; ty += 4) {
      uint32_t lit = 0, lowestLit = 16, highestDark = 0;
      for (uint32_t y = ty; y < ty + 4; ++y) {
        for (uint32_t x = tile * 4; x < tile * 4 + 4; ++x) {
          const uint32_t v = kBayer4[y % 4][x % 4];
          if (r.indices[y * w + x]) {
            ++lit, lowestLit = std::min(lowestLit, v);
          } else {
            highestDark = std::max(highestDark, v);
          }
        }
      }
      EXPECT_TRUE(lit == 0 || lit == 16 || lowestLit > highestDark) << lit << " lit";
      if (ty == 0) {
        EXPECT_GE(lit, before);
        before = lit;
      }
    }
  }
  EXPECT_EQ(before, 16u);
}

// A ramp into 2 and 16 colours: both dithers spread the error so that each
// column's mean comes near its grey, where the undithered steps band; the
// ordered dither keeps one pattern, so the same grey gives the same cells.
TEST(Dither, SpreadsTheErrorOfARamp) {
  const uint32_t w = 256, h = 16;
  for (uint32_t colors : {2u, 16u}) {
    SCOPED_TRACE(colors);
    const HostReduction none = Dither(HOST_DITHER_NONE), fs = Dither(HOST_DITHER_FS),
                        ordered = Dither(HOST_DITHER_ORDERED, 1.f, 8);
    const double banded = Banding(Reduce(Ramp(w, h), w, h, colors, &none), w, h);
    const double diffused = Banding(Reduce(Ramp(w, h), w, h, colors, &fs), w, h);
    const double patterned = Banding(Reduce(Ramp(w, h), w, h, colors, &ordered), w, h);
    EXPECT_LT(diffused, banded / 2) << "fs " << diffused << ", none " << banded;
    EXPECT_LT(patterned, banded / 2) << "ordered " << patterned << ", none " << banded;
    const Reduced undithered = Reduce(Ramp(w, h), w, h, colors, nullptr);
    EXPECT_EQ(Banding(undithered, w, h), banded) << "no reduction given is undithered";
  }
}

// Error diffusion at level 0 spreads nothing; between 0 and 1 it bands less
// than undithered and more than at full level.
TEST(Dither, LevelScalesTheSpreadError) {
  const uint32_t w = 256, h = 16;
  const HostReduction none = Fixed(kBlackWhite);
  std::vector<double> banding;
  for (float level : {0.f, 0.5f, 1.f}) {
    HostReduction fs = Fixed(kBlackWhite, HOST_DITHER_FS);
    fs.level = level;
    banding.push_back(Banding(Reduce(Ramp(w, h), w, h, 2, &fs), w, h));
  }
  EXPECT_EQ(banding[0], Banding(Reduce(Ramp(w, h), w, h, 2, &none), w, h));
  EXPECT_LT(banding[1], banding[0]);
  EXPECT_LT(banding[2], banding[1]);
}

std::vector<uint8_t> SixteenColours() {
  std::vector<uint8_t> e;
  for (uint32_t i = 0; i < 16; ++i) e.insert(e.end(), {uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 40 % 256), 0});
  return e;
}

// A colourful picture of far more colours than the palette.
Rgba Colourful(uint32_t w, uint32_t h) {
  Rgba px(size_t{w} * h * 4, 255);
  for (uint32_t i = 0; i < w * h; ++i) {
    px[4 * i] = static_cast<uint8_t>(i * 7);
    px[4 * i + 1] = static_cast<uint8_t>(i * 3 + (i / w) * 5);
    px[4 * i + 2] = static_cast<uint8_t>(255 - i % 251);
  }
  return px;
}

// A fixed palette is written as given, in its order, and every pixel takes
// one of its entries, whatever the dither; room past it is black.
TEST(FixedPalette, GivesOnlyItsEntries) {
  const std::vector<uint8_t> palette = SixteenColours();
  for (int32_t kind : {HOST_DITHER_NONE, HOST_DITHER_FS, HOST_DITHER_ORDERED}) {
    for (uint32_t colors : {16u, 256u}) {
      SCOPED_TRACE(std::to_string(kind) + " into " + std::to_string(colors));
      const HostReduction how = Fixed(palette, kind);
      const Reduced r = Reduce(Colourful(40, 30), 40, 30, colors, &how);
      EXPECT_TRUE(std::equal(palette.begin(), palette.end(), r.entries.begin()));
      EXPECT_TRUE(std::all_of(r.entries.begin() + 64, r.entries.end(), [](uint8_t b) { return b == 0; }));
      std::set<uint8_t> used(r.indices.begin(), r.indices.end());
      EXPECT_LT(*used.rbegin(), 16);
      EXPECT_GT(used.size(), 4u);
    }
  }
}

// Colours that are all entries of the fixed palette keep their entries
// under every dither: there is no error to spread.
TEST(FixedPalette, ColoursItHoldsAreMappedExactly) {
  const std::vector<uint8_t> palette = SixteenColours();
  Rgba px;
  std::vector<uint8_t> want;
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t e = (i * 5 + i / 8) % 16;
    px.insert(px.end(), {palette[4 * e + 2], palette[4 * e + 1], palette[4 * e], 255});
    want.push_back(static_cast<uint8_t>(e));
  }
  for (int32_t kind : {HOST_DITHER_NONE, HOST_DITHER_FS, HOST_DITHER_ORDERED}) {
    SCOPED_TRACE(kind);
    const HostReduction how = Fixed(palette, kind);
    EXPECT_EQ(Reduce(px, 8, 8, 16, &how).indices, want);
  }
}

TEST(FixedPalette, RefusesWhatCannotBeMapped) {
  Rgba px = Colourful(4, 4);
  std::vector<uint8_t> indices(16), entries(4 * 256);
  const std::vector<uint8_t> big(4 * 17, 9), palette = SixteenColours();
  struct Case {
    const char* name;
    HostReduction how;
    uint32_t colors;
  };
  const Case cases[] = {
      {"more entries than the depth holds", Fixed(big), 16},
      {"no entries", {HOST_DITHER_NONE, 0.f, 0, palette.data(), 0}, 16},
      {"level past 1", {HOST_DITHER_FS, 1.5f, 0, nullptr, 0}, 16},
      {"a matrix of 3", {HOST_DITHER_ORDERED, 0.f, 3, nullptr, 0}, 16},
      {"an unknown dither", {7, 0.f, 0, nullptr, 0}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostReduceToPalette(px.data(), 4, 4, c.colors, &c.how, indices.data(), entries.data()), 0);
  }
}

// Saves RGBA as an icon page at `bits` through the module, mapped as `how`
// says; the module's result.
int32_t SaveIcon(const std::string& path, const Rgba& px, uint32_t w, uint32_t h, int32_t bits,
                 const HostReduction* how) {
  BitmapRecord source;
  if (HostBitmapFromRgba(&source, px.data(), static_cast<int32_t>(w), static_cast<int32_t>(h)) != 1) return -999;
  const int32_t rc = HostSaveFileReduced(path.c_str(), &source, FMT_ICO, bits, 0, -1, how);
  KernelBitmapFree(&source);
  return rc;
}

Rgba LoadRgba(const std::string& path) {
  BitmapRecord b;
  FileInfoRecord info;
  if (HostLoadFile(path.c_str(), 1, &b, &info) != BMPF_OK) return {};
  Rgba px(size_t{static_cast<uint32_t>(b.width)} * static_cast<uint32_t>(b.height) * 4);
  HostBitmapToRgba(&b, px.data());
  KernelBitmapFree(&b);
  return px;
}

// Under every dither a quantized icon page keeps its hidden pixels
// transparent and black, and spreads no error into them.
TEST(Dither, IconPagesKeepHiddenPixelsBlack) {
  bmpf_test::TempDir dir;
  Rgba px = Colourful(40, 30);
  for (size_t i = 0; i < 40 * 30; ++i) {
    if (i % 40 < 6 || i % 7 == 0) px[4 * i + 3] = 0;
  }
  for (uint32_t bits : {4u, 8u}) {
    for (int32_t kind : {HOST_DITHER_NONE, HOST_DITHER_FS, HOST_DITHER_ORDERED}) {
      SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(bits));
      const HostReduction how = Dither(kind);
      const std::string path = dir.Path("page.ico");
      ASSERT_EQ(SaveIcon(path, px, 40, 30, static_cast<int32_t>(bits), &how), BMPF_OK);
      const Rgba got = LoadRgba(path);
      ASSERT_EQ(got.size(), px.size());
      for (size_t i = 0; i < got.size(); i += 4) {
        const bool hidden = px[i + 3] == 0;
        EXPECT_EQ(got[i + 3], hidden ? 0 : 255) << "pixel " << i / 4;
        if (hidden) {
          EXPECT_EQ(got[i] | got[i + 1] | got[i + 2], 0) << "hidden pixel " << i / 4;
        }
      }
    }
  }
}

// An icon page's hidden pixels must be black: a fixed palette without
// black gets it after its entries when there is room, and is refused when
// there is none. The shown pixels still take only the palette's colours.
TEST(FixedPalette, IconPagesGetBlackForHiddenPixels) {
  bmpf_test::TempDir dir;
  Rgba px = Colourful(16, 16);
  for (size_t i = 0; i < 16 * 4; ++i) px[4 * i + 3] = 0;  // the top four rows hidden
  std::vector<uint8_t> noBlack;  // 15 colours, none of them black
  for (uint32_t i = 1; i < 16; ++i) noBlack.insert(noBlack.end(), {uint8_t(i * 16), uint8_t(i * 8), 200, 0});
  for (int32_t kind : {HOST_DITHER_NONE, HOST_DITHER_FS, HOST_DITHER_ORDERED}) {
    SCOPED_TRACE(kind);
    const HostReduction how = Fixed(noBlack, kind);
    const std::string path = dir.Path("page.ico");
    ASSERT_EQ(SaveIcon(path, px, 16, 16, 4, &how), BMPF_OK);
    const Rgba got = LoadRgba(path);
    ASSERT_EQ(got.size(), px.size());
    std::set<uint32_t> allowed;
    for (size_t e = 0; e < noBlack.size(); e += 4)
      allowed.insert(uint32_t{noBlack[e + 2]} << 16 | uint32_t{noBlack[e + 1]} << 8 | noBlack[e]);
    for (size_t i = 0; i < got.size(); i += 4) {
      const uint32_t rgb = uint32_t{got[i]} << 16 | uint32_t{got[i + 1]} << 8 | got[i + 2];
      if (px[i + 3] == 0) {
        EXPECT_EQ(got[i + 3], 0) << "pixel " << i / 4;
        EXPECT_EQ(rgb, 0u) << "hidden pixel " << i / 4;
      } else {
        EXPECT_TRUE(allowed.count(rgb)) << "pixel " << i / 4 << " shows " << std::hex << rgb;
      }
    }
  }
  std::vector<uint8_t> full = noBlack;
  full.insert(full.end(), {1, 2, 3, 0});
  const HostReduction how = Fixed(full);
  EXPECT_NE(SaveIcon(dir.Path("full.ico"), px, 16, 16, 4, &how), BMPF_OK);
}

}  // namespace
