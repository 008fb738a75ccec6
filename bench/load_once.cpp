// Loads one file into a kernel bitmap and exits: the whole process that the
// comparison times (and that callgrind counts).
#include <stdio.h>

#include "host_load.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_load_once FILE\n");
    return 2;
  }
  BitmapRecord b;
  FileInfoRecord info;
  const int32_t result = HostLoadFile(argv[1], 1, &b, &info);
  if (result != 1) {
    fprintf(stderr, "bench_load_once: %s: code %d\n", argv[1], result);
    return 1;
  }
  const uint8_t* px = HostBitmapPixels(&b);
  const int sample = px ? px[static_cast<size_t>(b.height / 2) * static_cast<uint32_t>(b.bytesPerRow)] : -1;
  KernelBitmapFree(&b);
  return sample == -2 ? 3 : 0;  // uses the pixels so that nothing is skipped
}
