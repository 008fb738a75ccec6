/* What fresh memory costs the process that takes it: N MiB mapped,
 * populated writable (as the stand-in maps a large bitmap, here in 4 KiB
 * pages) and unmapped, timed apart. A bound of any load whose bitmap is N MiB.
 *   bench_fresh_memory MIB... */
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bench_fresh_memory MIB...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const size_t n = (size_t)(atof(argv[i]) * 1048576.0);
    const double start = NowMs();
    void* p = mmap(NULL, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || madvise(p, n, MADV_POPULATE_WRITE) != 0) return 1;
    const double populated = NowMs();
    munmap(p, n);
    printf("%s MiB: populate %.1f ms, unmap %.1f ms\n", argv[i], populated - start, NowMs() - populated);
  }
  return 0;
}
