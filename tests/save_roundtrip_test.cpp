// Save then load: every variant and depth through the stand-in's save
// callbacks and the module's own reader, and the same files through Pillow,
// ImageMagick and icotool.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_load.h"
#include "host_save.h"
#include "support/save_runner.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

// Rows are packed without padding, 4 bytes a pixel. A default Rgba is 0 by 0 and stands for a
// failed load or read; the size check in ExpectSamePixels then reports it.
struct Rgba {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;  // top row first
  const uint8_t* At(int32_t x, int32_t y) const { return px.data() + 4 * (static_cast<size_t>(y) * width + x); }
};

// A test picture with exactly `colours` distinct colours (up to 256), the
// top-left corner transparent when `holes`.
Rgba Picture(int32_t w, int32_t h, int32_t colours, bool holes) {
  Rgba im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The index c stays below `colours`, and since green is 255 - c, two different indexes never
      // share a colour. With two colours, c = 0 gives (0, 255, 0) and c = 1 gives (37, 254, 139).
      const int32_t c = (x * 3 + y * 5 + x * y) % colours;
      uint8_t* p = im.px.data() + 4 * (static_cast<size_t>(y) * w + x);
      p[0] = static_cast<uint8_t>(c * 37);
      p[1] = static_cast<uint8_t>(255 - c);
      p[2] = static_cast<uint8_t>(c * 11 + (c & 1) * 128);
      // A 13 by 7 picture has its hole at x below 4 and y below 2. The hole keeps its colour, and
      // ExpectSamePixels compares that colour as well as the alpha.
      p[3] = holes && x < w / 3 && y < h / 3 ? 0 : 255;
    }
  }
  return im;
}

// A smooth picture with far more colours than a palette holds.
Rgba Gradient(int32_t w, int32_t h) {
  // Both sides must be at least 2, because the red and green ramps divide by w - 1 and h - 1 to
  // reach 255 at the last column and row.
  Rgba im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = im.px.data() + 4 * (static_cast<size_t>(y) * w + x);
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>((x + y) * 127 / (w + h));
      p[3] = 255;
    }
  }
  return im;
}

// Pages count from 1. A failed load is recorded as a test failure and gives an empty Rgba, so
// callers can go on to compare without checking a result.
Rgba LoadWithModule(const std::string& path, int32_t page) {
  BitmapRecord bitmap;
  FileInfoRecord info;
  Rgba out;
  const int32_t rc = HostLoadFile(path.c_str(), page, &bitmap, &info);
  EXPECT_EQ(rc, 1) << path << " page " << page;
  if (rc != 1) return out;
  out.width = bitmap.width;
  out.height = bitmap.height;
  out.px.resize(static_cast<size_t>(out.width) * out.height * 4);
  EXPECT_EQ(HostBitmapToRgba(&bitmap, out.px.data()), 1);
  // The pixels have been copied into `out` by now, so the bitmap can be released before returning.
  KernelBitmapFree(&bitmap);
  return out;
}

// What a depth keeps of a colour: 16 bits hold 5 bits a channel.
uint8_t Kept(uint8_t c, int32_t bits) { return bits == 16 ? static_cast<uint8_t>((c >> 3) * 255 / 31) : c; }

struct Variant {
  const char* name;
  int32_t format, bits;
};

// Each row is one format with one depth it can be saved at; the round trip and the peer test both
// walk the whole table, so a new entry is covered by both.
const Variant kVariants[] = {
    {"bmp1", FMT_BMP, 1},       {"bmp4", FMT_BMP, 4},       {"bmp8", FMT_BMP, 8},       {"bmp16", FMT_BMP, 16},
    {"bmp24", FMT_BMP, 24},     {"bmp32", FMT_BMP, 32},     {"rle4", FMT_BMP_RLE, 4},   {"rle8", FMT_BMP_RLE, 8},
    {"os2_1", FMT_OS2, 1},      {"os2_4", FMT_OS2, 4},      {"os2_8", FMT_OS2, 8},      {"os2_24", FMT_OS2, 24},
    {"os2v2_1", FMT_OS2_V2, 1}, {"os2v2_4", FMT_OS2_V2, 4}, {"os2v2_8", FMT_OS2_V2, 8}, {"os2v2_24", FMT_OS2_V2, 24},
    {"ico1", FMT_ICO, 1},       {"ico4", FMT_ICO, 4},       {"ico8", FMT_ICO, 8},       {"ico24", FMT_ICO, 24},
    {"cur1", FMT_CUR, 1},       {"cur4", FMT_CUR, 4},       {"cur8", FMT_CUR, 8},       {"cur24", FMT_CUR, 24},
};

bool IsIcon(int32_t format) { return format == FMT_ICO || format == FMT_CUR; }

// Colours that fit the depth exactly: 2, 16 or 200 of them, one fewer for
// an icon with hidden pixels, whose black takes an entry.
int32_t FittingColours(int32_t bits, bool holes) { return (bits == 1 ? 2 : bits == 4 ? 16 : 200) - holes; }

// Compares pixels: the colour a depth keeps, and for icons the alpha; a
// palette icon's hidden pixels are black (bits 0: no depth, a decode to match).
void ExpectSamePixels(const Rgba& got, const Rgba& want, int32_t bits, bool alpha, int32_t tolerance = 0) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int32_t bad = 0;
  for (int32_t y = 0; y < want.height && bad < 5; ++y) {
    for (int32_t x = 0; x < want.width && bad < 5; ++x) {
      const uint8_t *g = got.At(x, y), *w = want.At(x, y);
      const bool black = alpha && bits > 0 && bits <= 8 && w[3] == 0;
      for (int k = 0; k < 3; ++k) {
        const int wanted = black ? 0 : Kept(w[k], bits);
        if (abs(g[k] - wanted) > tolerance) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": have " << int{g[k]} << ", want "
                        << wanted;
          ++bad;
        }
      }
      if (alpha && (g[3] == 0) != (w[3] == 0)) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": have alpha " << int{g[3]} << ", want " << int{w[3]};
        ++bad;
      }
    }
  }
}

class RoundTrip : public ::testing::Test {
 protected:
  // The source bitmaps live until the test ends and are freed here, also when an ASSERT has left
  // the test body early. The count of live saves must then be back at zero.
  void TearDown() override {
    for (BitmapRecord& b : sources) KernelBitmapFree(&b);
    EXPECT_EQ(HostLiveSaves(), 0);
  }

  // The pointer leads into the `sources` vector and holds only until the next call of Source or
  // Save, which may move the records as the vector grows.
  BitmapRecord* Source(const Rgba& im) {
    sources.emplace_back();
    EXPECT_EQ(HostBitmapFromRgba(&sources.back(), im.px.data(), im.width, im.height), 1);
    return &sources.back();
  }

  std::string Save(const Variant& v, const Rgba& im, const std::string& name) {
    const std::string path = dir.Path(name);
    // A file left by an earlier save of the same name is removed first, so each call creates a new
    // file; the reduction test reuses one name for three depths.
    std::remove(path.c_str());
    EXPECT_EQ(HostSaveFile(path.c_str(), Source(im), v.format, v.bits, 0, -1), 1) << name;
    return path;
  }

  TempDir dir;
  std::vector<BitmapRecord> sources;
};

TEST_F(RoundTrip, EveryVariantAndDepthGivesThePixelsBack) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Rgba im = Picture(13, 7, FittingColours(v.bits, IsIcon(v.format)), IsIcon(v.format));
    const std::string path = Save(v, im, std::string(v.name) + ".img");
    ExpectSamePixels(LoadWithModule(path, 1), im, v.bits, IsIcon(v.format));
  }
}

TEST_F(RoundTrip, TopRowFirstAndBottomRowFirstSourcesAgree) {
  const Rgba im = Picture(9, 5, 16, false);
  BitmapRecord* source = Source(im);
  // The same pixels stored the other way up.
  BitmapRecord flipped;
  ASSERT_EQ(HostBitmapFromRgba(&flipped, im.px.data(), 9, 5), 1);
  // Row r receives row 4 - r, which turns the storage upside down. Setting rowOrder afterwards
  // makes it describe the same picture again, so the two saved files must be equal byte for byte.
  uint8_t* p = HostBitmapPixels(&flipped);
  const uint8_t* q = HostBitmapPixels(source);
  for (int32_t r = 0; r < 5; ++r)
    memcpy(p + r * flipped.bytesPerRow, q + (4 - r) * source->bytesPerRow, flipped.bytesPerRow);
  flipped.rowOrder = BMPF_ROWS_BOTTOM_FIRST;
  const std::string a = dir.Path("a.bmp"), b = dir.Path("b.bmp");
  ASSERT_EQ(HostSaveFile(a.c_str(), source, FMT_BMP_RLE, 4, 0, -1), 1);
  ASSERT_EQ(HostSaveFile(b.c_str(), &flipped, FMT_BMP_RLE, 4, 0, -1), 1);
  KernelBitmapFree(&flipped);
  EXPECT_EQ(ReadWholeFile(a), ReadWholeFile(b));
  ExpectSamePixels(LoadWithModule(a, 1), im, 4, false);
}

TEST_F(RoundTrip, SameDepthSourcesAreCopiedWithTheirPalette) {
  // An 8-bit source with its own palette saves index for index.
  BitmapRecord source;
  memset(&source, 0, sizeof source);
  uint8_t palette[1024];
  // The fourth byte of the palette entries is filled as well, so the comparison below also shows
  // that it is carried into the file unchanged.
  for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(i * 13 % 251);
  ASSERT_EQ(KernelBitmapCreate(&source, 1, 11, 3, 8, 0, palette, BMPF_ROWS_BOTTOM_FIRST, 0, 0), 1);
  uint8_t* px = HostBitmapPixels(&source);
  // The loop runs over whole rows, including the one padding byte after 11 pixels, because the
  // file is compared with the padding included.
  for (int i = 0; i < 3 * source.bytesPerRow; ++i) px[i] = static_cast<uint8_t>(i * 7);
  const std::string path = dir.Path("same.bmp");
  ASSERT_EQ(HostSaveFile(path.c_str(), &source, FMT_BMP, 8, 0, -1), 1);
  const std::vector<uint8_t> f = ReadWholeFile(path);
  // The pixels start at 14 + 40 + 1024 = 1078, after the file header, the information header and
  // 256 palette entries of 4 bytes. Three rows of 11 bytes padded to 12 follow. The source is
  // stored bottom row first like the file, so its bytes compare directly.
  ASSERT_EQ(f.size(), 1078u + 3 * 12);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.begin() + 1078), std::vector<uint8_t>(palette, palette + 1024));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), std::vector<uint8_t>(px, px + 36));
  KernelBitmapFree(&source);
}

TEST_F(RoundTrip, ReductionKeepsThePaletteSizeAndStaysClose) {
  const Rgba im = Gradient(64, 48);
  for (int32_t bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const Rgba got = LoadWithModule(Save({"reduced", FMT_BMP, bits}, im, "reduced.bmp"), 1);
    ASSERT_EQ(got.px.size(), im.px.size());
    std::set<uint32_t> colours;
    double error = 0;
    for (size_t i = 0; i < got.px.size(); i += 4) {
      // The three channels are packed into one number so that the set counts distinct colours.
      colours.insert(got.px[i] << 16 | got.px[i + 1] << 8 | got.px[i + 2]);
      for (int k = 0; k < 3; ++k) error += abs(got.px[i + k] - im.px[i + k]);
    }
    EXPECT_LE(colours.size(), 1u << bits);
    // More than half the palette must appear: exactly 2 colours at 1 bit, 9 to 16 at 4 bits, 129
    // to 256 at 8 bits.
    EXPECT_GT(colours.size(), 1u << (bits - 1)) << "the palette is put to use";
    const double mean = error / (im.px.size() / 4 * 3);
    // The allowed mean error grows as the palette shrinks. It is taken over 64 * 48 * 3 = 9216
    // channel values, so single pixels may be further off.
    EXPECT_LT(mean, bits == 8 ? 4 : bits == 4 ? 16 : 70) << "mean error per channel";
  }
}

// Runs a command; its exit status.
int Shell(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()); }

// Output of a command.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A command that cannot be started gives an empty string, which the caller's search then reports
  // as nothing found.
  if (!p) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

// With `sized`, the file begins with width and height as two little-endian 32-bit numbers; without
// it the caller must know the size.
Rgba ReadRaw(const std::string& path, int32_t width, int32_t height, bool sized) {
  std::vector<uint8_t> b = ReadWholeFile(path);
  Rgba im;
  if (sized) {
    if (b.size() < 8) return im;
    im.width = static_cast<int32_t>(Le32(b, 0));
    im.height = static_cast<int32_t>(Le32(b, 4));
    b.erase(b.begin(), b.begin() + 8);
  } else {
    im.width = width;
    im.height = height;
  }
  // The length has to match the size exactly. A truncated or overlong file becomes an empty Rgba
  // and fails the size comparison instead of being read out of range.
  if (b.size() != static_cast<size_t>(im.width) * im.height * 4) return Rgba();
  im.px = b;
  return im;
}

// The page counts from 1, and `ours` is the module's own decoding, which serves as the expected
// picture for the other programs.
struct PeerFile {
  std::string path;
  int32_t page, bits, format;
  Rgba ours;
  bool imagemagick = true;
};

// Pillow and ImageMagick decode each page to what our reader gives.
void ExpectPeersAgree(const std::vector<PeerFile>& files, const TempDir& dir) {
  // A single call of the script takes a path, a page and an output path for each file. Output i is
  // named pil followed by i, and the loop below relies on the same numbering.
  std::string pil = "/usr/bin/python3 " + std::string(BMPF_TESTS_DIR) + "/peers/pil_decode.py";
  for (size_t i = 0; i < files.size(); ++i)
    pil += " " + files[i].path + " " + std::to_string(files[i].page) + " " + dir.Path("pil" + std::to_string(i));
  ASSERT_EQ(Shell(pil), 0) << "Pillow (Debian's python3-pil) could not decode: " << pil;
  for (size_t i = 0; i < files.size(); ++i) {
    const PeerFile& f = files[i];
    SCOPED_TRACE(f.path + " page " + std::to_string(f.page));
    // A 16-bit channel may round differently by one; Pillow reads a cursor
    // without its mask.
    const int32_t tolerance = f.bits == 16 ? 1 : 0;
    {
      SCOPED_TRACE("Pillow");
      // Depth 0 switches off the reduction in Kept, since `ours` has already been through the file
      // and holds reduced colours.
      ExpectSamePixels(ReadRaw(dir.Path("pil" + std::to_string(i)), 0, 0, true), f.ours, 0, f.format == FMT_ICO,
                       tolerance);
    }
    if (f.imagemagick) {
      SCOPED_TRACE("ImageMagick");
      const std::string raw = dir.Path("im" + std::to_string(i));
      // ImageMagick numbers images from 0, so page 1 is [0]. Its raw output has no header, which
      // is why ReadRaw gets the size from `ours`.
      ASSERT_EQ(Shell("convert-im6.q16 '" + f.path + "[" + std::to_string(f.page - 1) + "]' -depth 8 rgba:" + raw), 0);
      ExpectSamePixels(ReadRaw(raw, f.ours.width, f.ours.height, false), f.ours, 0, IsIcon(f.format), tolerance);
    }
  }
}

// Squared error of the shown pixels of `got` against `want`.
uint64_t ShownError(const Rgba& got, const Rgba& want) {
  uint64_t error = 0;
  for (size_t i = 0; i < want.px.size(); i += 4) {
    if (want.px[i + 3] == 0) continue;
    for (int k = 0; k < 3; ++k) {
      const int d = got.px[i + k] - want.px[i + k];
      error += static_cast<uint64_t>(d * d);
    }
  }
  return error;
}

// The shown pixels mapped to the nearer of black and `colour`.
Rgba BesideBlack(const Rgba& im, const uint8_t* colour) {
  Rgba out = im;
  for (size_t i = 0; i < out.px.size(); i += 4) {
    uint32_t toBlack = 0, toColour = 0;
    for (int k = 0; k < 3; ++k) {
      toBlack += static_cast<uint32_t>(im.px[i + k] * im.px[i + k]);
      toColour += static_cast<uint32_t>((im.px[i + k] - colour[k]) * (im.px[i + k] - colour[k]));
    }
    for (int k = 0; k < 3; ++k) out.px[i + k] = toColour < toBlack ? colour[k] : 0;
  }
  return out;
}

// An icon's hidden pixels keep the colour black: Windows draws a page as
// (screen AND mask) XOR colour, so any other colour shows over the screen.
// A picture of two colours over a transparent corner, and one of greys, at
// 1 bit; a gradient quantized at 4 and 8 bits.
TEST_F(RoundTrip, HiddenPixelsOfPaletteIconsAreBlack) {
  Rgba two = Picture(24, 16, 2, true), greys = Gradient(24, 16), smooth = Gradient(40, 30);
  for (size_t i = 0; i < greys.px.size(); i += 4) {
    greys.px[i + 1] = greys.px[i + 2] = greys.px[i];
    greys.px[i + 3] = i < greys.px.size() / 4 ? 0 : 255;
  }
  for (size_t i = 3; i < smooth.px.size(); i += 4) smooth.px[i] = i % 7 == 3 ? 0 : 255;
  struct Case {
    const char* name;
    const Rgba* picture;
    int32_t bits;
  };
  const Case cases[] = {
      {"two colours", &two, 1}, {"greys", &greys, 1}, {"gradient 4", &smooth, 4}, {"gradient 8", &smooth, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rgba got = LoadWithModule(Save({"ico", FMT_ICO, c.bits}, *c.picture, "hidden.ico"), 1);
    ASSERT_EQ(got.px.size(), c.picture->px.size());
    std::set<uint32_t> shown;
    for (size_t i = 0; i < got.px.size(); i += 4) {
      const uint32_t rgb = uint32_t{got.px[i]} << 16 | uint32_t{got.px[i + 1]} << 8 | got.px[i + 2];
      EXPECT_EQ(got.px[i + 3] == 0, c.picture->px[i + 3] == 0) << "pixel " << i / 4;
      if (got.px[i + 3] == 0) {
        EXPECT_EQ(rgb, 0u) << "hidden pixel " << i / 4;
      } else {
        shown.insert(rgb);
      }
    }
    if (c.bits > 1) continue;
    if (c.picture == &greys) {
      EXPECT_EQ(shown, (std::set<uint32_t>{0, 0xFFFFFF}));
      continue;
    }
    // Black and one colour: no worse than black beside either colour of the picture.
    EXPECT_LE(shown.size(), 2u);
    for (size_t i = 0; i < two.px.size(); i += 4) {
      if (two.px[i + 3] == 0) continue;
      EXPECT_LE(ShownError(got, two), ShownError(BesideBlack(two, &two.px[i]), two)) << "beside pixel " << i / 4;
    }
  }
}

TEST_F(RoundTrip, PeersDecodeEveryVariantAndDepthAlike) {
  std::vector<PeerFile> files;
  for (const Variant& v : kVariants) {
    // Pillow lets the extra pixel that an odd-width RLE4 row carries spill
    // into the next row, so RLE4 goes to the peers at an even width.
    const int32_t width = v.format == FMT_BMP_RLE && v.bits == 4 ? 14 : 13;
    const Rgba im = Picture(width, 7, FittingColours(v.bits, IsIcon(v.format)), IsIcon(v.format));
    const std::string path =
        Save(v, im, std::string(v.name) + (IsIcon(v.format) ? (v.format == FMT_ICO ? ".ico" : ".cur") : ".bmp"));
    files.push_back({path, 1, v.bits, v.format, LoadWithModule(path, 1)});
    // ImageMagick reads the palette of a 64-byte header as 3-byte entries;
    // the 4-byte entries written here are the ones Pillow and our reader take.
    files.back().imagemagick = !(v.format == FMT_OS2_V2 && v.bits <= 8);
  }
  ExpectPeersAgree(files, dir);
}

TEST_F(RoundTrip, PagesBuiltByInsertionAndEditedStayReadable) {
  for (int32_t format : {FMT_ICO, FMT_CUR}) {
    SCOPED_TRACE(format);
    const std::string path = dir.Path(format == FMT_ICO ? "pages.ico" : "pages.cur");
    std::remove(path.c_str());
    const Rgba a = Picture(16, 16, 200, true), b = Picture(32, 32, 16, true), c = Picture(24, 24, 40, true),
               d = Picture(20, 20, FittingColours(1, true), true);
    ASSERT_EQ(HostSaveFile(path.c_str(), Source(a), format, 8, 0, -1), 1);
    ASSERT_EQ(HostSaveFile(path.c_str(), Source(b), format, 4, PAGEOPT_INSERT, -1), 1);  // a, b
    ASSERT_EQ(HostSaveFile(path.c_str(), Source(c), format, 24, PAGEOPT_INSERT, 1), 1);  // c, a, b
    ASSERT_EQ(HostSaveFile(path.c_str(), Source(d), format, 1, PAGEOPT_REPLACE, 2), 1);  // c, d, b
    DeletePageRequest del{path.c_str(), 3};
    ASSERT_EQ(fltDeletePage(&del), 1);                                                  // c, d
    ASSERT_EQ(HostSaveFile(path.c_str(), Source(a), format, 8, PAGEOPT_INSERT, 9), 1);  // c, d, a

    const Rgba* want[] = {&c, &d, &a};
    const int32_t bits[] = {24, 1, 8};
    std::vector<PeerFile> files;
    for (int32_t page = 1; page <= 3; ++page) {
      const Rgba ours = LoadWithModule(path, page);
      ExpectSamePixels(ours, *want[page - 1], bits[page - 1], true);
      files.push_back({path, page, bits[page - 1], format, ours});
    }
    if (format == FMT_ICO) {
      ExpectPeersAgree(files, dir);  // Pillow reads a cursor's first page only
    }
    // icotool lists the images in file order and warns of the bytes that a
    // replacement or deletion left behind, which belong to no page.
    const std::string listing = Output("icotool -l " + path + " 2>/dev/null");
    const char* kind = format == FMT_ICO ? "--icon --index=" : "--cursor --index=";
    size_t listed = 0;
    for (size_t at = listing.find(kind); at != std::string::npos; at = listing.find(kind, at + 1)) ++listed;
    EXPECT_EQ(listed, 3u) << listing;
    for (const char* size : {"--width=24 --height=24", "--width=20 --height=20", "--width=16 --height=16"}) {
      EXPECT_NE(listing.find(size), std::string::npos) << size << " in " << listing;
    }
    EXPECT_EQ(Shell("icotool -l " + path), 0);
  }
}

}  // namespace
