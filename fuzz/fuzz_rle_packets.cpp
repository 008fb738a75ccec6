// bmpf's RLE8 and RLE4 files (save/rle_bitmap): any rows of palette
// indices, written by bmpf and loaded back by the module, come back
// exactly, at the fewest bytes the plain search of tests/support finds.
// The first byte picks the depth and the width; the rest are the pixels.
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "host_load.h"
#include "save/rle_bitmap.h"
#include "support/rle_reference.h"

namespace {

// Inputs of more than 64 rows of the widest picture are skipped.
constexpr int32_t kMostRows = 64;

}  // namespace

BMPF_FUZZ_DEFAULT_MAX_LEN(1 + 128 * kMostRows)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 2) return 0;
  const int32_t bits = (data[0] & 0x80) ? 4 : 8;
  const int32_t width = 1 + (data[0] & 0x7F);
  const size_t rowPixels = static_cast<size_t>(width);
  const int32_t height = static_cast<int32_t>((size - 1 + rowPixels - 1) / rowPixels);
  if (height > kMostRows) return 0;

  uint8_t palette[1024];
  for (int i = 0; i < 256; ++i) {  // distinct colours
    palette[4 * i] = static_cast<uint8_t>(i);
    palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[4 * i + 2] = static_cast<uint8_t>(i ^ 0x55);
    palette[4 * i + 3] = 0;
  }
  BitmapRecord source;
  Require(KernelBitmapCreate(&source, 1, width, height, bits, 0, palette, BMPF_ROWS_TOP_FIRST, 0, 0) == 1,
          "source bitmap made");
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(rowPixels));
  std::vector<uint8_t> packed(static_cast<size_t>(source.bytesPerRow));
  bmpf_test::RlePackets set;
  set.bits = bits;
  set.evenAbsolute = bits == 4;
  uint64_t fewest = 14 + 40 + (4u << bits) + 2;  // headers, palette, end of bitmap
  for (int32_t y = 0; y < height; ++y) {
    memset(packed.data(), 0, packed.size());
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = 1 + static_cast<size_t>(y) * rowPixels + static_cast<size_t>(x);
      const uint8_t v = static_cast<uint8_t>(at < size ? data[at] & (bits == 4 ? 0x0F : 0xFF) : 0);
      rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = v;
      if (bits == 8) {
        packed[static_cast<size_t>(x)] = v;
      } else {
        packed[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(v << (x % 2 ? 0 : 4));
      }
    }
    KernelBitmapPutRow(&source, packed.data(), y, static_cast<uint32_t>(packed.size()));
    fewest += bmpf_test::FewestRleBytes(rows[static_cast<size_t>(y)].data(), static_cast<uint32_t>(width), set) + 2;
  }

  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(nullptr, 0);
  Require(bmpf_tool::WriteRleBitmap(file.path(), &source, bits, nullptr).empty(), "bmpf's RLE save succeeds");
  Require(file.Contents().size() == fewest, "at the fewest bytes");
  BitmapRecord loaded;
  FileInfoRecord info;
  Require(HostLoadFile(file.path(), 1, &loaded, &info) == 1, "RLE file loads");
  Require(info.format == FMT_BMP_RLE && info.bitsPerPixel == bits, "saved as RLE at the depth");
  const uint8_t* pixels = HostBitmapPixels(&loaded);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = loaded.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? height - 1 - y : y;
    const uint8_t* in = pixels + static_cast<size_t>(stored) * static_cast<size_t>(loaded.bytesPerRow);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t v = bits == 8 ? in[x] : static_cast<uint8_t>((in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
      Require(v == rows[static_cast<size_t>(y)][static_cast<size_t>(x)], "indices come back exactly");
    }
  }
  KernelBitmapFree(&loaded);
  KernelBitmapFree(&source);
  return 0;
}
