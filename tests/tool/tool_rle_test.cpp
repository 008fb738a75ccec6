// bmpf's own RLE8 and RLE4 files (save/rle_bitmap, save/rle_rows): rows of
// every kind read back by the module to the same indices, at the fewest
// bytes a plain search finds and never more than the module's greedy
// encoder writes; headers as the module writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_load.h"
#include "host_save.h"
#include "imgkernel_host.h"
#include "save/rle_bitmap.h"
#include "support/rle_reference.h"
#include "support/temp_files.h"

namespace {

using bmpf_test::TempDir;
using bmpf_tool::WriteRleBitmap;
using Row = std::vector<uint8_t>;

constexpr uint32_t kHeadBytes = 14 + 40;  // file and information headers
constexpr uint32_t kFramingBytes = 2;     // each row's end of line, and the end of bitmap
constexpr size_t kFileSizeAt = 2, kImageSizeAt = 14 + 20;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A bitmap the stand-in holds: `rows` (top row first) of indices at `bits`,
// under a palette of distinct entries.
class IndexBitmap {
 public:
  IndexBitmap(const std::vector<Row>& rows, uint32_t width, int32_t bits) {
    std::vector<uint8_t> palette(4u << bits);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37 + i / 4);
    EXPECT_EQ(KernelBitmapCreate(&bitmap, 1, static_cast<int32_t>(width), static_cast<int32_t>(rows.size()), bits, 0,
                                 palette.data(), BMPF_ROWS_TOP_FIRST, 0, 0),
              1);
    uint8_t* pixels = HostBitmapPixels(&bitmap);
    for (size_t y = 0; y < rows.size(); ++y) {
      uint8_t* out = pixels + y * static_cast<uint32_t>(bitmap.bytesPerRow);
      for (uint32_t x = 0; x < width; ++x) {
        if (bits == 8) {
          out[x] = rows[y][x];
        } else {
          out[x / 2] = static_cast<uint8_t>(out[x / 2] | rows[y][x] << (x % 2 ? 0 : 4));
        }
      }
    }
  }
  ~IndexBitmap() { KernelBitmapFree(&bitmap); }
  IndexBitmap(const IndexBitmap&) = delete;
  IndexBitmap& operator=(const IndexBitmap&) = delete;

  BitmapRecord bitmap;
};

// The file's rows of indices, top row first, as the module loads them.
std::vector<Row> LoadIndices(const std::string& path, uint32_t width) {
  BitmapRecord b;
  FileInfoRecord info;
  std::vector<Row> rows;
  const int32_t loaded = HostLoadFile(path.c_str(), 1, &b, &info);
  EXPECT_EQ(loaded, 1) << path;
  if (loaded != 1) return rows;
  const uint8_t* pixels = HostBitmapPixels(&b);
  for (int32_t r = 0; r < b.height; ++r) {
    const int32_t stored = b.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? b.height - 1 - r : r;
    const uint8_t* in = pixels + static_cast<uint32_t>(stored) * static_cast<uint32_t>(b.bytesPerRow);
    Row row(width);
    for (uint32_t x = 0; x < width; ++x) row[x] = b.bitsPerPixel == 8 ? in[x] : (in[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    rows.push_back(row);
  }
  KernelBitmapFree(&b);
  return rows;
}

// The packets' bytes of the fewest-bytes parse of every row, with the
// framing of the file around them.
uint64_t FewestFileBytes(const std::vector<Row>& rows, uint32_t width, int32_t bits) {
  bmpf_test::RlePackets set;
  set.bits = bits;
  set.evenAbsolute = bits == 4;  // Pillow's reader
  uint64_t bytes = kHeadBytes + (4u << bits) + kFramingBytes;
  for (const Row& row : rows) bytes += bmpf_test::FewestRleBytes(row.data(), width, set) + kFramingBytes;
  return bytes;
}

// Writes the rows with bmpf's encoder and with the module's, and checks
// ours: the module reads back the same indices, its length is the fewest
// bytes, and it is no longer than the module's greedy file. At 4 bits and
// an odd width the greedy packets count the last byte's unused half as a
// pixel, which Pillow takes for the next row's first (and blanks that row):
// ours end at the row's last pixel, which may cost 2 bytes a row more.
void CheckRows(const std::vector<Row>& rows, uint32_t width, int32_t bits) {
  TempDir dir;
  IndexBitmap source(rows, width, bits);
  const std::string ours = dir.Path("ours.bmp"), greedy = dir.Path("greedy.bmp");
  ASSERT_EQ(WriteRleBitmap(ours, &source.bitmap, bits, nullptr), "");
  ASSERT_EQ(HostSaveFile(greedy.c_str(), &source.bitmap, FMT_BMP_RLE, bits, 0, -1), 1);
  EXPECT_EQ(LoadIndices(ours, width), rows);
  const uint64_t size = bmpf_test::ReadWholeFile(ours).size();
  EXPECT_EQ(size, FewestFileBytes(rows, width, bits));
  const size_t padding = bits == 4 && width % 2 ? 2 * rows.size() : 0;
  EXPECT_LE(size, bmpf_test::ReadWholeFile(greedy).size() + padding);
}

// Indices from `pattern`, repeated to `width`.
Row Repeat(std::initializer_list<uint8_t> pattern, uint32_t width) {
  Row row;
  while (row.size() < width) row.insert(row.end(), pattern.begin(), pattern.end());
  row.resize(width);
  return row;
}

// Indices no two neighbours of which are equal, nor two apart.
Row Distinct(uint32_t width) {
  Row row(width);
  for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(x % 5);
  return row;
}

Row Join(std::initializer_list<Row> parts) {
  Row row;
  for (const Row& p : parts) row.insert(row.end(), p.begin(), p.end());
  return row;
}

TEST(RleRows, ReadBackAtTheFewestBytes) {
  const Row shortRuns = Join({Distinct(5), Row(2, 9), Distinct(3), Row(3, 9), Distinct(4), Row(2, 8), Row(3, 7),
                              Distinct(7), Row(2, 6), Distinct(1)});
  struct Case {
    const char* name;
    Row row;
  } cases[] = {
      {"width 0", Row()},
      {"width 1", Row(1, 3)},
      {"width 2", Row{4, 1}},
      {"width 3 of three values", Row{4, 1, 2}},
      {"runs of 2 and 3 between literals", shortRuns},
      {"a run of 254", Join({Distinct(3), Row(254, 9), Distinct(3)})},
      {"a run of 255", Join({Distinct(3), Row(255, 9), Distinct(3)})},
      {"a run of 256", Join({Distinct(3), Row(256, 9), Distinct(3)})},
      {"a run of 1000", Row(1000, 2)},
      {"literals of 254", Distinct(254)},
      {"literals of 255", Distinct(255)},
      {"literals of 256", Distinct(256)},
      {"literals of 509", Distinct(509)},
      {"two indices taking turns", Repeat({1, 6}, 301)},
      {"pairs taking turns (dithering)", Repeat({1, 1, 6, 6}, 300)},
      {"a literal of 3 between runs", Join({Row(10, 1), Distinct(3), Row(10, 2)})},
  };
  for (const int32_t bits : {8, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
      CheckRows({c.row, c.row}, static_cast<uint32_t>(c.row.size()), bits);
      // Odd widths at 4 bits end inside a byte.
      if (bits == 4 && c.row.size() > 1) {
        const Row shorter(c.row.begin(), c.row.end() - 1);
        CheckRows({shorter}, static_cast<uint32_t>(shorter.size()), bits);
      }
    }
  }
}

// Rows of short random runs of a few indices: the parse stays the fewest
// bytes whatever mix of runs and literals, widths and limits meets it.
TEST(RleRows, RandomRunsAtTheFewestBytes) {
  uint32_t state = 2027;
  const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (const int32_t bits : {8, 4}) {
    for (const uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u, 254u, 255u, 256u, 257u, 700u}) {
      SCOPED_TRACE(std::to_string(width) + " pixels, " + std::to_string(bits) + " bits");
      std::vector<Row> rows;
      for (uint32_t r = 0; r < 12; ++r) {
        // Every third row has runs long enough to be crossed in one step.
        const uint32_t values = 2 + r % 4, longest = r % 3 == 2 ? 200 : 1 + (r * 5) % 9;
        Row row;
        while (row.size() < width) row.insert(row.end(), 1 + next() % longest, static_cast<uint8_t>(next() % values));
        row.resize(width);
        rows.push_back(row);
      }
      CheckRows(rows, width, bits);
    }
  }
}

// From the same 24-bit image, stored top row first with a resolution, the
// module's RLE save and ours give the same header bytes but for the two
// size fields, which give our file's lengths, and the same pixels.
TEST(RleBitmap, HeadersAndPixelsAsTheModuleWrites) {
  constexpr int32_t w = 37, h = 29;
  std::vector<uint8_t> rgba(4 * w * h);
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    const uint8_t c = static_cast<uint8_t>((i / 3 + i / w) % 12);
    rgba[4 * i] = static_cast<uint8_t>(c * 20);
    rgba[4 * i + 1] = static_cast<uint8_t>(255 - c * 9);
    rgba[4 * i + 2] = static_cast<uint8_t>(c * c);
    rgba[4 * i + 3] = 255;
  }
  BitmapRecord source;
  ASSERT_EQ(HostBitmapFromRgba(&source, rgba.data(), w, h), 1);
  source.xResolution = 96;
  source.yResolution = 300;
  TempDir dir;
  for (const int32_t bits : {8, 4}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const std::string ours = dir.Path("ours.bmp"), module = dir.Path("module.bmp");
    ASSERT_EQ(WriteRleBitmap(ours, &source, bits, nullptr), "");
    ASSERT_EQ(HostSaveFile(module.c_str(), &source, FMT_BMP_RLE, bits, 0, -1), 1);
    std::vector<uint8_t> a = bmpf_test::ReadWholeFile(ours), b = bmpf_test::ReadWholeFile(module);
    const size_t pixelsAt = kHeadBytes + (4u << bits);
    ASSERT_GT(a.size(), pixelsAt);
    EXPECT_EQ(Le32(a, kFileSizeAt), a.size());
    EXPECT_EQ(Le32(a, kImageSizeAt), a.size() - pixelsAt);
    for (const size_t field : {kFileSizeAt, kImageSizeAt}) {
      for (size_t k = 0; k < 4; ++k) a[field + k] = b[field + k] = 0;
    }
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + pixelsAt),
              std::vector<uint8_t>(b.begin(), b.begin() + pixelsAt));
    EXPECT_EQ(LoadIndices(ours, w), LoadIndices(module, w));
  }
  KernelBitmapFree(&source);
  EXPECT_EQ(HostLiveSaves(), 0);
}

// A file that cannot be created is an error, and the save's callbacks end.
TEST(RleBitmap, AFileThatCannotBeCreatedFails) {
  IndexBitmap source({Row(4, 1)}, 4, 8);
  TempDir dir;
  EXPECT_NE(WriteRleBitmap(dir.Path("no/such/folder.bmp"), &source.bitmap, 8, nullptr), "");
  EXPECT_EQ(HostLiveSaves(), 0);
}

}  // namespace
