// One save of a large picture, with the process's peak memory before and
// after: what a save adds beyond the source bitmap the stand-in holds.
//   bench_save_once rle8|stored24|reduce8 OUT
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "bench_images.h"
#include "host_save.h"

namespace {

// ru_maxrss is in KiB on Linux and is a high-water mark: it never falls when memory is freed, so
// two readings differ only by what pushed the peak higher.
long PeakKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bmpf_bench;
  if (argc != 3) {
    fprintf(stderr, "usage: bench_save_once rle8|stored24|reduce8 OUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const uint32_t w = 8000, h = 6000;
  // Any other first argument takes the 32-bit source, which is then saved at depth 8.
  const uint32_t bpp = kind == "rle8" ? 8 : kind == "stored24" ? 24 : 32;
  BitmapRecord source;
  memset(&source, 0, sizeof source);
  std::vector<uint8_t> palette(1024, 0);
  for (uint32_t i = 0; i < 256; ++i) palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
  if (KernelBitmapCreate(&source, 1, w, h, static_cast<int32_t>(bpp), 0, palette.data(), BMPF_ROWS_BOTTOM_FIRST, 0,
                         0) != 1)
    return 1;
  uint8_t* px = HostBitmapPixels(&source);
  Noise n;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = px + static_cast<size_t>(y) * static_cast<uint32_t>(source.bytesPerRow);
    for (uint32_t x = 0; x < w; ++x) {
      if (bpp == 8) {
        row[x] = PhotoPixel(x, y, 256, n);
      } else {
        // At 32 bits, x = 10 and y = 5 give the bytes 15, 25, 35, 45; the cast wraps larger sums
        // modulo 256.
        for (uint32_t k = 0; k < bpp / 8; ++k) row[x * (bpp / 8) + k] = static_cast<uint8_t>(x * (k + 1) + y);
      }
    }
  }
  // Read only once each pixel is written: untouched pages need not be resident yet, and filling
  // them later would count the source as part of the save's cost.
  const long before = PeakKiB();
  const int32_t format = kind == "rle8" ? FMT_BMP_RLE : FMT_BMP;
  const int32_t depth = kind == "stored24" ? 24 : 8;
  const int32_t rc = HostSaveFile(argv[2], &source, format, depth, 0, -1);
  const long after = PeakKiB();
  printf("%s: result %d, source %.1f MB, peak before the save %.1f MB, after %.1f MB (+%.1f MB)\n", kind.c_str(), rc,
         static_cast<double>(source.bytesPerRow) * h / 1e6, before / 1e3, after / 1e3, (after - before) / 1e3);
  KernelBitmapFree(&source);
  return rc == 1 ? 0 : 1;
}
