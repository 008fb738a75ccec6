// The CPUs a process is given: its affinity mask, bounded by a cgroup
// CPU quota of either cgroup version.
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "png/cpus_given.h"
#include "support/temp_files.h"

namespace {

using bmpf_test::TempDir;

// Pid 0 asks for the calling thread's own mask, the same one FollowsTheAffinityMask narrows and
// restores.
int AffinityCount() {
  cpu_set_t cpus;
  EXPECT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  return CPU_COUNT(&cpus);
}

// The temporary stream closes at the end of the statement, so the text is in the file before
// CpusGiven opens it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(CpusGiven, FollowsTheAffinityMask) {
  cpu_set_t saved, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  // CPU 0 may be outside the mask, so the search takes the lowest CPU the mask holds; pinning to
  // one that isn't allowed could fail.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Nothing is created at the path "none", so no quota file can lower the count and only the mask
  // decides.
  TempDir none;
  EXPECT_EQ(png_codec::CpusGiven(none.Path("none")), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(png_codec::CpusGiven(none.Path("none")), CPU_COUNT(&saved));
}

TEST(CpusGiven, IsBoundedByTheCgroupQuota) {
  const int all = AffinityCount();
  struct Case {
    const char* what;
    const char* v2;                 // cpu.max, or null
    const char *v1Quota, *v1Period;  // cpu/cpu.cfs_*_us, or null
    int expected;
  };
  // 150000 / 100000 is 1.5 CPUs, rounded up to 2, but a machine with one CPU still gives 1, hence
  // the min with the mask's count.
  const Case cases[] = {
      {"v2 quota of 1.5 CPUs rounds up", "150000 100000\n", nullptr, nullptr, std::min(all, 2)},
      {"v2 quota of one CPU", "100000 100000\n", nullptr, nullptr, 1},
      {"v2 without a quota", "max 100000\n", nullptr, nullptr, all},
      {"v2 quota above the mask", "100000000 100000\n", nullptr, nullptr, all},
      {"v1 quota of half a CPU", nullptr, "50000\n", "100000\n", 1},
      {"v1 without a quota", nullptr, "-1\n", "100000\n", all},
      {"no cgroup files", nullptr, nullptr, nullptr, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case keeps one case's quota files out of the next.
    TempDir root;
    if (c.v2) Write(root.Path("cpu.max"), c.v2);
    if (c.v1Quota) {
      std::filesystem::create_directory(root.Path("cpu"));
      Write(root.Path("cpu/cpu.cfs_quota_us"), c.v1Quota);
      Write(root.Path("cpu/cpu.cfs_period_us"), c.v1Period);
    }
    EXPECT_EQ(png_codec::CpusGiven(root.Path("")), c.expected);
  }
}

}  // namespace
