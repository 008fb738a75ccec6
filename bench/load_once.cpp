// Loads one file into a kernel bitmap and exits: the whole process that the
// comparison times (and that callgrind counts). With --time it prints the
// milliseconds of the load itself (HostLoadFile).
//   bench_load_once [--time] FILE
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "host_load.h"

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const bool timed = argc == 3 && strcmp(argv[1], "--time") == 0;
  if (argc != 2 && !timed) {
    fprintf(stderr, "usage: bench_load_once [--time] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  BitmapRecord b;
  FileInfoRecord info;
  const double start = NowMs();
  const int32_t result = HostLoadFile(path, 1, &b, &info);
  if (result != 1) {
    fprintf(stderr, "bench_load_once: %s: code %d\n", path, result);
    return 1;
  }
  if (timed) printf("%.3f\n", NowMs() - start);
  const uint8_t* px = HostBitmapPixels(&b);
  const int sample = px ? px[static_cast<size_t>(b.height / 2) * static_cast<uint32_t>(b.bytesPerRow)] : -1;
  KernelBitmapFree(&b);
  return sample == -2 ? 3 : 0;  // uses the pixels so that nothing is skipped
}
