/* Injected write faults for the tool tests, loaded with LD_PRELOAD: with
 * BMPF_FAIL_WRITE=N the Nth write(2) to a file (not standard input, output
 * or error) fails with ENOSPC; with BMPF_FAIL_WRITES_FROM=N that one and
 * every later one do. The count is per process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static long writes;

static long Setting(const char* name) {
  const char* value = getenv(name);
  return value ? atol(value) : 0;
}

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (fd > STDERR_FILENO) {
    const long n = __atomic_add_fetch(&writes, 1, __ATOMIC_RELAXED);
    const long one = Setting("BMPF_FAIL_WRITE"), from = Setting("BMPF_FAIL_WRITES_FROM");
    if (n == one || (from > 0 && n >= from)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fd, data, size);
}
