// Sizes and times of RLE saves of palette bitmaps, side by side in one run:
// bmpf's fewest-bytes packets (save/rle_bitmap) and the module's greedy
// encoder, each a whole save from the same loaded bitmap, and the lower
// bound: the fewest bytes any stream of whole rows can take (encoded runs
// of 1-255, absolute runs of 3-255 of any count, found by the plain search
// of tests/support/rle_reference.h), with the same headers, palette, end
// of line codes and end of bitmap.
//   bench_rle_packets OUT_DIR FILE...   (stored 4- or 8-bit bitmaps)
// One line a file: name bits width height greedy ours bound ours/bound
// greedy/bound greedy-ms ours-ms ours-speed/greedy-speed. Times are the
// best of five saves.
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "host_load.h"
#include "host_save.h"
#include "save/rle_bitmap.h"
#include "support/rle_reference.h"

namespace {

constexpr int kRepeats = 5;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The fewest bytes of the file: headers and palette, every row's packets
// and end of line, end of bitmap.
uint64_t LowerBound(const BitmapRecord& b) {
  const uint32_t w = static_cast<uint32_t>(b.width);
  bmpf_test::RlePackets set;
  set.bits = b.bitsPerPixel;
  set.mostAbsolute = 255;
  uint64_t bytes = 14 + 40 + (4u << b.bitsPerPixel) + 2;
  std::vector<uint8_t> row(w);
  const uint8_t* pixels = HostBitmapPixels(&b);
  for (int32_t y = 0; y < b.height; ++y) {
    const uint8_t* in = pixels + static_cast<uint32_t>(y) * static_cast<uint32_t>(b.bytesPerRow);
    for (uint32_t x = 0; x < w; ++x) row[x] = b.bitsPerPixel == 8 ? in[x] : (in[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    bytes += bmpf_test::FewestRleBytes(row.data(), w, set) + 2;
  }
  return bytes;
}

// The best time of a few runs of `save`, which answers true on success.
template <typename Save>
double BestSeconds(Save save) {
  double best = 1e30;
  for (int k = 0; k < kRepeats; ++k) {
    const double t0 = Now();
    if (!save()) return -1;
    const double t = Now() - t0;
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bench_rle_packets OUT_DIR FILE...\n");
    return 2;
  }
  const std::string greedyPath = std::string(argv[1]) + "/greedy.bmp", oursPath = std::string(argv[1]) + "/ours.bmp";
  printf("%-22s %4s %6s %6s %10s %10s %10s %10s %12s %10s %10s %12s\n", "file", "bits", "width", "height", "greedy",
         "ours", "bound", "ours/bound", "greedy/bound", "greedy-ms", "ours-ms", "speed-ratio");
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    BitmapRecord b;
    FileInfoRecord info;
    if (HostLoadFile(argv[i], 1, &b, &info) != 1 || (b.bitsPerPixel != 4 && b.bitsPerPixel != 8)) {
      fprintf(stderr, "%s: not a 4- or 8-bit bitmap the module loads\n", argv[i]);
      status = 1;
      continue;
    }
    const int32_t bits = b.bitsPerPixel;
    const double greedy =
        BestSeconds([&] { return HostSaveFile(greedyPath.c_str(), &b, FMT_BMP_RLE, bits, 0, -1) == 1; });
    const double ours = BestSeconds([&] { return bmpf_tool::WriteRleBitmap(oursPath, &b, bits, nullptr).empty(); });
    if (greedy < 0 || ours < 0) {
      fprintf(stderr, "%s: a save failed\n", argv[i]);
      status = 1;
    } else {
      const uint64_t g = FileSize(greedyPath), o = FileSize(oursPath), bound = LowerBound(b);
      std::string name = argv[i];
      name = name.substr(name.find_last_of('/') + 1);
      printf("%-22s %4d %6d %6d %10llu %10llu %10llu %10.4f %12.4f %10.2f %10.2f %12.2f\n", name.c_str(), bits, b.width,
             b.height, static_cast<unsigned long long>(g), static_cast<unsigned long long>(o),
             static_cast<unsigned long long>(bound), static_cast<double>(o) / static_cast<double>(bound),
             static_cast<double>(g) / static_cast<double>(bound), 1e3 * greedy, 1e3 * ours, greedy / ours);
    }
    KernelBitmapFree(&b);
  }
  return status;
}
