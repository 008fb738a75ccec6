/* The floor of a whole-process load: read the whole file into one fresh
 * buffer and write a freshly allocated bitmap of the decoded size (rows of
 * the header's width and depth, padded to 4 bytes, times its height) from
 * it, the input's bytes over and over where the bitmap is larger. What any
 * load of the file must at least do, with no decoding. With --time it prints
 * the milliseconds from the open until the bitmap is written.
 *   bench_floor_bitmap [--time] FILE */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static uint32_t Le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Bytes of the decoded bitmap from a file and information header, or 0. */
static uint64_t DecodedBytes(const unsigned char* file, size_t n) {
  if (n < 30 || file[0] != 'B' || file[1] != 'M') return 0;
  const int32_t width = (int32_t)Le32(file + 18);
  const int32_t height = (int32_t)Le32(file + 22);
  const uint32_t bpp = (uint32_t)file[28] | (uint32_t)file[29] << 8;
  if (width <= 0 || height == 0 || height == INT32_MIN) return 0;
  const uint64_t rowBytes = ((uint64_t)width * bpp + 31) / 32 * 4;
  return rowBytes * (uint64_t)(height < 0 ? -(int64_t)height : height);
}

int main(int argc, char** argv) {
  const int timed = argc == 3 && strcmp(argv[1], "--time") == 0;
  if (argc != 2 && !timed) {
    fprintf(stderr, "usage: bench_floor_bitmap [--time] FILE\n");
    return 2;
  }
  const double start = NowMs();
  const int fd = open(argv[argc - 1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  const size_t n = (size_t)st.st_size;
  unsigned char* in = malloc(n ? n : 1);
  if (!in) return 1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, in + done, n - done);
    if (got <= 0) return 1;
    done += (size_t)got;
  }
  close(fd);
  const uint64_t bytes = DecodedBytes(in, n);
  if (bytes == 0 || bytes > SIZE_MAX) return 1;
  unsigned char* bitmap = malloc((size_t)bytes);
  if (!bitmap) return 1;
  for (size_t at = 0; at < bytes;) {
    const size_t step = bytes - at < n ? (size_t)(bytes - at) : n;
    memcpy(bitmap + at, in, step);
    at += step;
  }
  /* Read through a volatile pointer, so that the writes are kept. */
  const volatile unsigned char* seen = bitmap;
  const int sample = seen[bytes / 2];
  if (timed) printf("%.3f\n", NowMs() - start);
  free(in);
  free(bitmap);
  return sample == 256 ? 3 : 0;
}
