// Writes the large files of the whole-process comparison into a folder:
// 8000 x 6000 stored 24-bit and 8-bit, an RLE8 photograph (as our encoder
// writes it, and in runs only as ImageMagick does), RLE4 and RLE8
// screenshots.
#include <stdio.h>

#include "bench_images.h"

int main(int argc, char** argv) {
  using namespace bmpf_bench;
  if (argc != 2) {
    fprintf(stderr, "usage: bench_make_files DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const uint32_t w = 8000, h = 6000;
  bool ok = WriteFile(dir + "/stored24.bmp", Stored24(w, h));
  ok = WriteFile(dir + "/stored8.bmp", Stored8(w, h)) && ok;
  ok = WriteFile(dir + "/rle8-photo.bmp", RunLength(w, h, 8, true)) && ok;
  ok = WriteFile(dir + "/rle8-photo-runs.bmp", RunLength(w, h, 8, true, true)) && ok;
  ok = WriteFile(dir + "/rle4-screen.bmp", RunLength(w, h, 4, false)) && ok;
  ok = WriteFile(dir + "/rle8-screen.bmp", RunLength(w, h, 8, false)) && ok;
  return ok ? 0 : 1;
}
