// Where the time of a whole-process load goes. Each run starts this program
// again as a child that loads FILE into a kernel bitmap and frees it, as
// bench_load_once does, and notes the clock as main begins, after the load,
// after the free and once the bitmap's pages are given back; the parent
// notes it before the start and once the child is gone. Prints the minimum
// and the median of each part:
//   start: exec and dynamic loading, up to main
//   load:  HostLoadFile (open, identify, decode, store the rows)
//   free:  KernelBitmapFree
//   gone:  from the free until the process's resident memory is down by
//          the bitmap's size (the stand-in's helpers unmap large bitmaps
//          after the free returns)
//   exit:  from then to the parent's wait returning
// Waiting for the pages keeps the exit from hiding their cost: some kernels
// hand the teardown of a dying process's memory to a worker thread, after
// its parent has seen it end.
//   bench_load_phases FILE [RUNS]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host_load.h"

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Resident bytes of this process, or 0 when unknown.
double ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  double pages = 0, resident = 0;
  const bool read = fscanf(f, "%lf %lf", &pages, &resident) == 2;
  fclose(f);
  return read ? resident * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// Waits, for up to a second, until resident memory is below `target`.
void WaitForResidentBelow(double target) {
  const double until = NowMs() + 1000;
  while (ResidentBytes() >= target && NowMs() < until) usleep(50);
}

// The child: loads and frees, and writes its four clock readings.
int LoadAndReport(const char* path) {
  const double begun = NowMs();
  BitmapRecord b;
  FileInfoRecord info;
  if (HostLoadFile(path, 1, &b, &info) != 1) return 1;
  const double loaded = NowMs();
  const double bitmapBytes = static_cast<double>(b.bytesPerRow) * b.height;
  const double residentLoaded = ResidentBytes();
  KernelBitmapFree(&b);
  const double freed = NowMs();
  // Small bitmaps go back to the heap and stay resident.
  if (bitmapBytes >= (4 << 20)) WaitForResidentBelow(residentLoaded - 0.9 * bitmapBytes);
  const double gone = NowMs();
  printf("%.4f %.4f %.4f %.4f\n", begun, loaded, freed, gone);
  return 0;
}

struct Parts {
  double start, load, free, gone, exit, total;
};

// One run of the child; false when it failed.
bool TimeOneRun(const char* self, const char* path, Parts* out) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const double before = NowMs();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    execl(self, self, "--child", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  const double after = NowMs();
  char text[128] = {0};
  const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  double begun, loaded, freed, gone;
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      sscanf(text, "%lf %lf %lf %lf", &begun, &loaded, &freed, &gone) != 4) {
    return false;
  }
  *out = Parts{begun - before, loaded - begun, freed - loaded, gone - freed, after - gone, after - before};
  return true;
}

void PrintPart(const char* name, std::vector<Parts>& runs, double Parts::*part) {
  std::vector<double> v;
  for (const Parts& r : runs) v.push_back(r.*part);
  std::sort(v.begin(), v.end());
  printf("%-6s min %7.2f ms  median %7.2f ms\n", name, v.front(), v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--child") == 0) return LoadAndReport(argv[2]);
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: bench_load_phases FILE [RUNS]\n");
    return 2;
  }
  const int count = argc == 3 ? atoi(argv[2]) : 11;
  std::vector<Parts> runs;
  for (int i = 0; i < count; ++i) {
    Parts p;
    if (!TimeOneRun("/proc/self/exe", argv[1], &p)) {
      fprintf(stderr, "bench_load_phases: %s: the load failed\n", argv[1]);
      return 1;
    }
    runs.push_back(p);
  }
  PrintPart("start", runs, &Parts::start);
  PrintPart("load", runs, &Parts::load);
  PrintPart("free", runs, &Parts::free);
  PrintPart("gone", runs, &Parts::gone);
  PrintPart("exit", runs, &Parts::exit);
  PrintPart("total", runs, &Parts::total);
  return 0;
}
