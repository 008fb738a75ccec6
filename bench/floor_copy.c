/* The floor of the whole-process comparison: read the whole file into one
 * buffer and copy it once. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_floor_copy FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  const size_t n = (size_t)st.st_size;
  unsigned char* in = malloc(n ? n : 1);
  unsigned char* out = malloc(n ? n : 1);
  if (!in || !out) return 1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, in + done, n - done);
    if (got <= 0) return 1;
    done += (size_t)got;
  }
  close(fd);
  memcpy(out, in, n);
  /* Read through a volatile pointer: a plain read of out would be answered
   * from in, and the copy into a buffer freed unread left out. */
  const volatile unsigned char* seen = out;
  const int sample = seen[n / 2];
  free(in);
  free(out);
  return sample == 256 ? 3 : 0;
}
