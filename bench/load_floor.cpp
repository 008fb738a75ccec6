// Loads of 8000 x 6000 files against floor-b (bench_floor_bitmap: read the
// input, write a freshly allocated bitmap of the decoded size), side by side
// on each set of CPUs given, with transparent huge pages off for both (prctl
// PR_SET_THP_DISABLE, which the child's exec keeps). Each run starts
// bench_floor_bitmap and bench_load_once in turn, pinned to the set, and
// takes two times of each: the whole process (fork to wait, start and exit
// included) and the work alone as the child measures it (open to bitmap
// complete, without the start, the free and the exit). The best of each over
// the runs counts; the ratios are load / floor.
//   bench_load_floor [RUNS [CPUS...]]      CPUS as for taskset -c; default 0 0,1
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_images.h"

namespace {

using bmpf_bench::Bytes;

struct BenchFile {
  const char* name;
  const char* goal;  // the most load / floor may be
  Bytes (*make)();
};

constexpr uint32_t kWidth = 8000, kHeight = 6000;

const BenchFile kFiles[] = {
    {"stored24", "0.45", [] { return bmpf_bench::Stored24(kWidth, kHeight); }},
    {"bitfields32", "0.45", [] { return bmpf_bench::BitFields(kWidth, kHeight, 32); }},
    {"stored8", "0.5", [] { return bmpf_bench::Stored8(kWidth, kHeight); }},
    {"bitfields16", "1.0", [] { return bmpf_bench::BitFields(kWidth, kHeight, 16); }},
    {"rle8-photo", "1.5", [] { return bmpf_bench::RunLength(kWidth, kHeight, 8, true); }},
    {"rle8-screen", "1.0", [] { return bmpf_bench::RunLength(kWidth, kHeight, 8, false); }},
    {"rle4-screen", "1.5", [] { return bmpf_bench::RunLength(kWidth, kHeight, 4, false); }},
};

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A CPU list as taskset takes it ("0", "0,1", "2-5"); false when it is not one.
bool ParseCpus(const char* text, cpu_set_t* set) {
  CPU_ZERO(set);
  const char* p = text;
  while (*p) {
    char* end;
    const long first = strtol(p, &end, 10);
    long last = first;
    if (end == p || first < 0 || first >= CPU_SETSIZE) return false;
    if (*end == '-') {
      p = end + 1;
      last = strtol(p, &end, 10);
      if (end == p || last < first || last >= CPU_SETSIZE) return false;
    }
    for (long c = first; c <= last; ++c) CPU_SET(c, set);
    if (*end == ',') ++end;
    p = end;
  }
  return CPU_COUNT(set) > 0;
}

// The two times of one run, in ms.
struct Times {
  double whole, work;
};

// One run of `program --time file` pinned to `cpus`, huge pages off; false
// when it failed.
bool TimeRun(const std::string& program, const std::string& file, const cpu_set_t& cpus, Times* out) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const double start = NowMs();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0 || prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) _exit(126);
    dup2(ends[1], 1);
    close(ends[0]);
    execl(program.c_str(), program.c_str(), "--time", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  out->whole = NowMs() - start;
  char text[64] = {0};
  const ssize_t got = read(ends[0], text, sizeof text - 1);
  close(ends[0]);
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && sscanf(text, "%lf", &out->work) == 1;
}

// The best times of a program over the runs.
struct Best {
  Times t{-1, -1};
  void Take(const Times& r) {
    if (t.whole < 0 || r.whole < t.whole) t.whole = r.whole;
    if (t.work < 0 || r.work < t.work) t.work = r.work;
  }
};

// This program's folder, where the two programs it runs are built.
std::string OwnFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string s(path);
  return s.substr(0, s.rfind('/'));
}

// Bytes of the bitmap a file decodes to, from its header.
uint64_t BitmapBytes(const Bytes& b) {
  const uint32_t w = b[18] | b[19] << 8 | b[20] << 16 | static_cast<uint32_t>(b[21]) << 24;
  const uint32_t h = b[22] | b[23] << 8 | b[24] << 16 | static_cast<uint32_t>(b[25]) << 24;
  const uint32_t bpp = b[28] | b[29] << 8;
  return (uint64_t{w} * bpp + 31) / 32 * 4 * h;
}

// Writes the file; false when it could not be. Its bytes are gone when this
// returns, so that the children forked later copy no page tables for them.
bool WriteBenchFile(const BenchFile& f, const std::string& path, double* inMegabytes, double* bitmapMegabytes) {
  const Bytes bytes = f.make();
  *inMegabytes = bytes.size() / 1e6;
  *bitmapMegabytes = BitmapBytes(bytes) / 1e6;
  return bmpf_bench::WriteFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 9;
  std::vector<std::string> cpuNames;
  for (int i = 2; i < argc; ++i) cpuNames.push_back(argv[i]);
  if (cpuNames.empty()) cpuNames = {"0", "0,1"};
  std::vector<cpu_set_t> cpuSets(cpuNames.size());
  for (size_t i = 0; i < cpuNames.size(); ++i) {
    if (runs < 1 || !ParseCpus(cpuNames[i].c_str(), &cpuSets[i])) {
      fprintf(stderr, "usage: bench_load_floor [RUNS [CPUS...]]\n");
      return 2;
    }
  }
  const std::string folder = OwnFolder();
  const std::string floor = folder + "/bench_floor_bitmap", load = folder + "/bench_load_once";
  char dirTemplate[] = "/tmp/bmpf-floor-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;

  printf("huge pages off (prctl), best of %d runs; ratio = load / floor-b, whole process and work alone\n", runs);
  printf("%-12s %6s %6s", "file", "in_MB", "bmp_MB");
  for (const std::string& c : cpuNames) printf(" | cpus %-4s floor_ms load_ms ratio work: floor load ratio", c.c_str());
  printf(" | goal\n");
  int failed = 0;
  for (const BenchFile& f : kFiles) {
    const std::string path = dir + "/" + f.name + ".bmp";
    double inMegabytes = 0, bitmapMegabytes = 0;
    if (!WriteBenchFile(f, path, &inMegabytes, &bitmapMegabytes)) return 1;
    printf("%-12s %6.1f %6.1f", f.name, inMegabytes, bitmapMegabytes);
    for (const cpu_set_t& cpus : cpuSets) {
      Best floorBest, loadBest;
      for (int i = 0; i < runs; ++i) {
        Times a, b;
        if (!TimeRun(floor, path, cpus, &a) || !TimeRun(load, path, cpus, &b)) {
          failed = 1;
          break;
        }
        floorBest.Take(a);
        loadBest.Take(b);
      }
      const Times& fl = floorBest.t;
      const Times& ld = loadBest.t;
      printf(" | %9s %8.1f %7.1f %5.2f %11.1f %4.1f %5.2f", "", fl.whole, ld.whole, fl.whole > 0 ? ld.whole / fl.whole : 0,
             fl.work, ld.work, fl.work > 0 ? ld.work / fl.work : 0);
    }
    printf(" | %s\n", f.goal);
    fflush(stdout);
    unlink(path.c_str());
  }
  rmdir(dir.c_str());
  if (failed) fprintf(stderr, "bench_load_floor: a run failed\n");
  return failed;
}
