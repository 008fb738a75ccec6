// RLE8 and RLE4 through the exports: any rows of palette indices, saved as
// an RLE bitmap by fltSave and loaded back by fltLoad, come back exactly.
// The first byte picks the depth and the width; the rest are the pixels.
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "host_load.h"
#include "host_save.h"

namespace {

// Distinct colours, so equal pictures mean equal indices.
void DistinctPalette(uint8_t* entries, int count) {
  for (int i = 0; i < count; ++i) {
    entries[4 * i] = static_cast<uint8_t>(i);
    entries[4 * i + 1] = static_cast<uint8_t>(255 - i);
    entries[4 * i + 2] = static_cast<uint8_t>(i ^ 0x55);
    entries[4 * i + 3] = 0;
  }
}

std::vector<uint8_t> Rgba(const BitmapRecord& b) {
  std::vector<uint8_t> rgba(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
  bmpf_fuzz::Require(HostBitmapToRgba(&b, rgba.data()) == 1, "bitmap converts to RGBA");
  return rgba;
}

// The stored row that shows as row y from the top.
const uint8_t* ShownRow(const BitmapRecord& b, const uint8_t* pixels, int32_t y) {
  const int32_t stored = b.rowOrder == BMPF_ROWS_BOTTOM_FIRST ? b.height - 1 - y : y;
  return pixels + static_cast<size_t>(stored) * static_cast<size_t>(b.bytesPerRow);
}

// True when the two bitmaps show the same indices of the same colours, so
// that their RGBA is sure to be equal; false tells nothing. Most inputs pass
// here, at a memcmp a row rather than a conversion of both bitmaps.
bool SameIndices(const BitmapRecord& a, const BitmapRecord& b) {
  if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
  if (HostBitmapMask(&a) || HostBitmapMask(&b)) return false;
  int32_t countA = 0, countB = 0;
  const uint8_t* paletteA = HostPaletteEntries(a.paletteHandle, &countA);
  const uint8_t* paletteB = HostPaletteEntries(b.paletteHandle, &countB);
  if (!paletteA || !paletteB || countA != countB) return false;
  for (int32_t i = 0; i < countA; ++i) {  // blue, green, red; the fourth byte is not a colour
    if (memcmp(paletteA + 4 * i, paletteB + 4 * i, 3) != 0) return false;
  }
  const uint8_t* pixelsA = HostBitmapPixels(&a);
  const uint8_t* pixelsB = HostBitmapPixels(&b);
  if (!pixelsA || !pixelsB) return false;
  const size_t bits = static_cast<size_t>(a.width) * static_cast<size_t>(a.bitsPerPixel);
  const size_t whole = bits / 8;  // bytes of whole pixels; then the last odd 4-bit pixel
  const bool half = bits % 8 != 0;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint8_t* rowA = ShownRow(a, pixelsA, y);
    const uint8_t* rowB = ShownRow(b, pixelsB, y);
    if (memcmp(rowA, rowB, whole) != 0) return false;
    if (half && (rowA[whole] & 0xF0) != (rowB[whole] & 0xF0)) return false;
  }
  return true;
}

}  // namespace

// Inputs of more than 256 rows of the widest picture are skipped.
BMPF_FUZZ_DEFAULT_MAX_LEN(1 + 128 * 256)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 2) return 0;
  const int32_t bits = (data[0] & 0x80) ? 4 : 8;
  const int32_t width = 1 + (data[0] & 0x7F);
  const size_t rowPixels = static_cast<size_t>(width);
  const int32_t height = static_cast<int32_t>((size - 1 + rowPixels - 1) / rowPixels);
  if (height > 256) return 0;

  uint8_t palette[1024];
  DistinctPalette(palette, 1 << bits);
  BitmapRecord source;
  Require(KernelBitmapCreate(&source, 1, width, height, bits, 0, palette, BMPF_ROWS_TOP_FIRST, 0, 0) == 1,
          "source bitmap made");
  std::vector<uint8_t> row(static_cast<size_t>(source.bytesPerRow));
  for (int32_t y = 0; y < height; ++y) {
    memset(row.data(), 0, row.size());
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = 1 + static_cast<size_t>(y) * rowPixels + static_cast<size_t>(x);
      const uint8_t v = at < size ? data[at] : 0;
      if (bits == 8) {
        row[static_cast<size_t>(x)] = v;
      } else {
        row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4));
      }
    }
    KernelBitmapPutRow(&source, row.data(), y, static_cast<uint32_t>(row.size()));
  }

  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(nullptr, 0);
  Require(HostSaveFile(file.path(), &source, FMT_BMP_RLE, bits, 0, -1) == 1, "RLE save succeeds");
  BitmapRecord loaded;
  FileInfoRecord info;
  Require(HostLoadFile(file.path(), 1, &loaded, &info) == 1, "RLE file loads");
  Require(info.format == FMT_BMP_RLE && info.bitsPerPixel == bits, "saved as RLE at the depth");
  Require(SameIndices(loaded, source) || Rgba(loaded) == Rgba(source), "pixels come back exactly");
  KernelBitmapFree(&loaded);
  KernelBitmapFree(&source);
  return 0;
}
