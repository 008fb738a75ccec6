#include "png/cpus_given.h"

#include <sched.h>
#include <stdio.h>

#include <thread>

namespace png_codec {
namespace {

// The CPUs the cgroup's quota allows, rounded up; 0 when it sets none.
// cgroup v2 says "QUOTA PERIOD" (or "max PERIOD") in cpu.max; v1 has the
// two numbers in files of their own.
int QuotaCpus(const std::string& root) {
  long long quota = -1, period = 0;
  if (FILE* f = fopen((root + "/cpu.max").c_str(), "r")) {
    if (fscanf(f, "%lld %lld", &quota, &period) != 2) quota = -1;
    fclose(f);
  } else {
    FILE* q = fopen((root + "/cpu/cpu.cfs_quota_us").c_str(), "r");
    FILE* p = fopen((root + "/cpu/cpu.cfs_period_us").c_str(), "r");
    if (!q || !p || fscanf(q, "%lld", &quota) != 1 || fscanf(p, "%lld", &period) != 1) quota = -1;
    if (q) fclose(q);
    if (p) fclose(p);
  }
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>((quota + period - 1) / period);
}

int AffinityCpus() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return CPU_COUNT(&cpus);
  const unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

}  // namespace

int CpusGiven(const std::string& cgroupRoot) {
  const int affinity = AffinityCpus(), quota = QuotaCpus(cgroupRoot);
  return quota > 0 && quota < affinity ? quota : affinity;
}

}  // namespace png_codec
