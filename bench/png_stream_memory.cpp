// The PNG writer's memory against the image's height: streams HEIGHT rows
// of WIDTH RGB pixels (a pattern made row by row, kept nowhere) through
// PngWriter into OUT and prints the peak resident size, which holds a few
// strips per thread whatever the height.
//   bench_png_stream_memory OUT WIDTH HEIGHT [THREADS]
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <string>

#include "png/png_writer.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: bench_png_stream_memory OUT WIDTH HEIGHT [THREADS]\n");
    return 2;
  }
  png_codec::PngFormat format;
  format.width = static_cast<uint32_t>(atol(argv[2]));
  format.height = static_cast<uint32_t>(atol(argv[3]));
  png_codec::PngOptions options;
  options.threads = argc > 4 ? atoi(argv[4]) : 0;
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  png_codec::FileSink file(argv[1]);
  png_codec::PngWriter png;
  std::string error = file.Open();
  if (error.empty()) error = png.Begin(&file, format, options);
  for (uint32_t y = 0; error.empty() && y < format.height; ++y) {
    uint8_t* row = png.NextRow();
    // A gradient with a little noise: neither flat nor random.
    for (size_t i = 0; i < png.RowBytes(); ++i) {
      row[i] = static_cast<uint8_t>(i / 3 + y + ((i * 7919 + y * 104729) >> 9 & 7));
    }
    error = png.CommitRow();
  }
  if (error.empty()) error = png.Finish();
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!error.empty()) {
    fprintf(stderr, "bench_png_stream_memory: %s\n", error.c_str());
    return 1;
  }
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
  printf("%u x %u RGB (%.0f MiB of rows): %.0f ms, peak resident %ld KiB\n", format.width, format.height,
         3.0 * format.width * format.height / (1 << 20), ms, usage.ru_maxrss);
  return 0;
}
