// The kernel stand-in: buffered files, bitmaps, palettes, fault injection.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imgkernel_host.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

constexpr int32_t kNewFile = KFILE_BINARY | KFILE_CREATE | KFILE_TRUNCATE | KFILE_RDWR;
constexpr int32_t kExisting = KFILE_BINARY | KFILE_RDWR;

// The process's address space in use, in bytes.
uint64_t AddressSpaceBytes() {
  unsigned long pages = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%lu", &pages) != 1) pages = 0;
    fclose(f);
  }
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

HostCounters Counters() {
  HostCounters c;
  HostGetCounters(&c);
  return c;
}

TEST(HostFiles, SmallWritesSeeksAndReadsKeepTheFileExact) {
  TempDir dir;
  const std::string path = dir.Path("f.bin");
  const int32_t h = KernelFileOpen(path.c_str(), kNewFile, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  std::vector<uint8_t> want;
  for (int i = 0; i < 100000; ++i) {  // many one-byte writes across buffer refills
    const uint8_t b = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(KernelFileWrite(h, &b, 1), 1);
    want.push_back(b);
  }
  EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_CUR), 100000);
  const uint8_t patch[4] = {1, 2, 3, 4};
  EXPECT_EQ(KernelFileSeek(h, 10, KSEEK_SET), 10);
  EXPECT_EQ(KernelFileWrite(h, patch, 4), 4);
  memcpy(want.data() + 10, patch, 4);
  uint8_t got[8];
  EXPECT_EQ(KernelFileSeek(h, 8, KSEEK_SET), 8);
  EXPECT_EQ(KernelFileRead(h, got, 8), 8);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 8), std::vector<uint8_t>(want.begin() + 8, want.begin() + 16));
  EXPECT_EQ(KernelFileSeek(h, -5, KSEEK_END), 99995);
  EXPECT_EQ(KernelFileRead(h, got, 8), 5) << "a read past the end delivers what is there";
  EXPECT_EQ(KernelFileRead(h, got, 8), 0);
  EXPECT_EQ(KernelFileSeek(h, -1, KSEEK_SET), -1);
  KernelFileClose(h);
  EXPECT_EQ(ReadWholeFile(path), want);
}

// A truncating open of a file that holds bytes starts it empty, whether it
// is then written or not; an empty one (a new output) is left as it is;
// an open without truncation keeps what is there.
TEST(HostFiles, TruncatingOpensEmptyOnlyFilesWithBytes) {
  TempDir dir;
  const std::vector<uint8_t> old(5000, 0xAB), written = {1, 2, 3};
  struct Case {
    const char* name;
    std::vector<uint8_t> before;
    int32_t flags;
    std::vector<uint8_t> write, want;
  };
  const Case cases[] = {
      {"longer file, written", old, kNewFile, written, written},
      {"longer file, not written", old, kNewFile, {}, {}},
      {"empty file, written", {}, kNewFile, written, written},
      {"no truncation", old, kExisting, written,
       [&] {
         std::vector<uint8_t> kept = old;
         std::copy(written.begin(), written.end(), kept.begin());
         return kept;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path("f.bin");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.before.data()), static_cast<std::streamsize>(c.before.size()));
    const int32_t h = KernelFileOpen(path.c_str(), c.flags, KFILE_PERM_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_CUR), 0);
    if (!c.write.empty()) {
      EXPECT_EQ(KernelFileWrite(h, c.write.data(), static_cast<int32_t>(c.write.size())),
                static_cast<int32_t>(c.write.size()));
    }
    KernelFileClose(h);
    EXPECT_EQ(ReadWholeFile(path), c.want);
  }
}

// Writes of 1 to 40 bytes past the write buffer's size, with seeks back to
// patch, tells and reads in between, against the same done in memory: the
// appends that skip the buffer's checks land exactly where the slow path's
// would.
TEST(HostFiles, MixedWritesSeeksAndReadsMatchAModel) {
  TempDir dir;
  const std::string path = dir.Path("f.bin");
  const int32_t h = KernelFileOpen(path.c_str(), kNewFile, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  HostResetCounters();
  std::vector<uint8_t> model;
  uint32_t at = 0, seed = 1, calls = 0;
  uint8_t chunk[40];
  while (model.size() < (3u << 20)) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t n = 1 + (seed >> 16) % 40;
    for (uint32_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>(seed >> (i % 24));
    ASSERT_EQ(KernelFileWrite(h, chunk, n), static_cast<int32_t>(n));
    ++calls;
    if (model.size() < at + n) model.resize(at + n);
    memcpy(model.data() + at, chunk, n);
    at += n;
    switch ((seed >> 8) % 512) {
      case 0: {  // back to patch an earlier byte, then on from the end
        const uint32_t back = at - (seed >> 4) % at;
        ASSERT_EQ(KernelFileSeek(h, static_cast<int32_t>(back), KSEEK_SET), static_cast<int32_t>(back));
        at = back;
        break;
      }
      case 1: ASSERT_EQ(KernelFileSeek(h, 0, KSEEK_CUR), static_cast<int32_t>(at)); break;
      case 2: {
        uint8_t got[8];
        const uint32_t from = at > 8 ? at - 8 : 0;
        ASSERT_EQ(KernelFileSeek(h, static_cast<int32_t>(from), KSEEK_SET), static_cast<int32_t>(from));
        ASSERT_EQ(KernelFileRead(h, got, at - from), static_cast<int32_t>(at - from));
        ASSERT_EQ(memcmp(got, model.data() + from, at - from), 0);
        break;
      }
      case 3:
        ASSERT_EQ(KernelFileSeek(h, 0, KSEEK_END), static_cast<int32_t>(model.size()));
        at = static_cast<uint32_t>(model.size());
        break;
      default: break;
    }
  }
  EXPECT_EQ(Counters().writes, static_cast<int32_t>(calls)) << "counted while the file is open";
  KernelFileClose(h);
  EXPECT_EQ(Counters().writes, static_cast<int32_t>(calls)) << "and after";
  EXPECT_TRUE(ReadWholeFile(path) == model);
}

TEST(HostFiles, ZeroByteWriteCutsTheFile) {
  TempDir dir;
  const std::string path = dir.Write("f.bin", Bytes().Zeros(3000));
  const int32_t h = KernelFileOpen(path.c_str(), kExisting, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  const uint8_t tail[2] = {9, 9};
  EXPECT_EQ(KernelFileSeek(h, 1000, KSEEK_SET), 1000);
  EXPECT_EQ(KernelFileWrite(h, tail, 2), 2);
  EXPECT_EQ(KernelFileWrite(h, tail, 0), 0);
  EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_END), 1002);
  KernelFileClose(h);
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 1002u);
  EXPECT_EQ(bytes[1001], 9);
}

TEST(HostFiles, OpenFlagsAndCounters) {
  TempDir dir;
  const std::string missing = dir.Path("missing.bin");
  EXPECT_LT(KernelFileOpen(missing.c_str(), KFILE_BINARY, KFILE_PERM_READ), 0);
  EXPECT_LT(KernelFileOpen(missing.c_str(), kExisting, KFILE_PERM_WRITE), 0) << "no create flag";
  const int32_t before = Counters().openFiles;
  const int32_t h = KernelFileOpen(missing.c_str(), kNewFile, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Counters().openFiles, before + 1);
  const int32_t r = KernelFileOpen(missing.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  ASSERT_GE(r, 0);
  const uint8_t b = 1;
  EXPECT_LT(KernelFileWrite(r, &b, 1), 0) << "read-only handle";
  KernelFileClose(r);
  KernelFileClose(h);
  EXPECT_EQ(Counters().openFiles, before);
}

// A lent descriptor answers read-only opens of its name, two at a time
// without moving each other; a file put at the original path is not read,
// a writing open of the name is not taken by the loan, and forgetting the
// name ends it.
TEST(HostFiles, ALentDescriptorIsWhatItsNameOpens) {
  TempDir dir;
  const std::string path = dir.Write("lent.bin", Bytes{1, 2, 3, 4, 5, 6});
  const std::string other = dir.Write("other.bin", Bytes{9, 9, 9, 9, 9, 9});
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char name[64];
  ASSERT_EQ(HostLendFile(fd, name, sizeof name), 1);
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  const int32_t a = KernelFileOpen(name, KFILE_BINARY, KFILE_PERM_READ);
  const int32_t b = KernelFileOpen(name, KFILE_BINARY, KFILE_PERM_READ);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  uint8_t got[3] = {};
  ASSERT_EQ(KernelFileSeek(a, 3, KSEEK_SET), 3);
  ASSERT_EQ(KernelFileRead(a, got, 3), 3);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{4, 5, 6}));
  ASSERT_EQ(KernelFileRead(b, got, 3), 3);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{1, 2, 3})) << "b starts at its own 0";
  KernelFileClose(a);
  KernelFileClose(b);
  EXPECT_LT(KernelFileOpen(name, kExisting, KFILE_PERM_WRITE), 0) << "a writing open looks for a file by name";
  HostForgetFile(name);
  EXPECT_LT(KernelFileOpen(name, KFILE_BINARY, KFILE_PERM_READ), 0) << "no loan, no file of that name";
  EXPECT_EQ(HostLendFile(fd, name, 8), 0) << "a name that does not fit";
  close(fd);
}

TEST(HostFaults, FailTheNthCall) {
  TempDir dir;
  const std::string path = dir.Path("f.bin");
  const int32_t h = KernelFileOpen(path.c_str(), kNewFile, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  const uint8_t data[10] = {};
  HostShortWrite(2);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 10);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 5);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 10);
  HostFailSeek(1);
  EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_SET), -1);
  EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_SET), 0);
  KernelFileClose(h);

  const int32_t live = Counters().liveBlocks;
  HostFailAllocation(2);
  void* a = KernelMemAlloc(8);
  void* b = KernelMemAlloc(8);
  void* c = KernelMemAlloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(Counters().liveBlocks, live + 2);
  KernelMemFree(a);
  KernelMemFree(c);
  EXPECT_EQ(Counters().liveBlocks, live);

  // Refusing one size refuses it every time, and no other size.
  HostFailAllocationsOfSize(1001);
  EXPECT_EQ(KernelMemAlloc(1001), nullptr);
  EXPECT_EQ(KernelMemAlloc(1001), nullptr);
  void* other = KernelMemAlloc(1000);
  EXPECT_NE(other, nullptr);
  KernelMemFree(other);
  HostClearFaults();
  void* again = KernelMemAlloc(1001);
  EXPECT_NE(again, nullptr);
  KernelMemFree(again);
}

// Every write the OS refuses is seen: at once when it is the caller's own,
// else as the first error of the thread, and a buffered write that fails
// later fails every later write, seek and close of its handle.
TEST(HostFiles, FailedWritesAreAnsweredAndTaken) {
  HostTakeFileError();
  TempDir dir;
  const std::string path = dir.Path("f.bin");
  int32_t h = KernelFileOpen(path.c_str(), kNewFile, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  const uint8_t data[10] = {};
  HostShortWrite(1);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 5);
  EXPECT_EQ(HostTakeFileError(), -5) << "a write cut short";
  EXPECT_EQ(HostTakeFileError(), 0) << "taken once";
  EXPECT_EQ(KernelFileWrite(h, data, 10), 10);
  KernelFileClose(h);
  EXPECT_EQ(HostTakeFileError(), 0) << "a good close";

  // /dev/full takes the buffered bytes and refuses them when they go out.
  h = KernelFileOpen("/dev/full", KFILE_BINARY | KFILE_RDWR, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 10) << "buffered";
  KernelFileClose(h);
  EXPECT_EQ(HostTakeFileError(), -5) << "the flush at close";

  std::vector<uint8_t> big(2 << 20);
  h = KernelFileOpen("/dev/full", KFILE_BINARY | KFILE_RDWR, KFILE_PERM_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(KernelFileWrite(h, data, 10), 10);
  EXPECT_LT(KernelFileWrite(h, big.data(), 1 << 20), 1 << 20) << "the flush before a large write";
  EXPECT_EQ(HostTakeFileError(), -5);
  EXPECT_EQ(KernelFileWrite(h, data, 10), -1) << "the handle keeps the error";
  EXPECT_EQ(KernelFileSeek(h, 0, KSEEK_SET), -1);
  EXPECT_EQ(HostTakeFileError(), 0) << "noted once";
  KernelFileClose(h);
  EXPECT_EQ(HostTakeFileError(), -5) << "and the close answers it again";
}

TEST(HostBitmaps, RowsArePaddedAndKept) {
  const struct {
    int32_t width, bits, bytesPerRow;
  } cases[] = {{1, 1, 4},  {33, 1, 8}, {3, 4, 4},   {9, 4, 8},  {5, 8, 8},
               {3, 16, 8}, {1, 24, 4}, {5, 24, 16}, {3, 32, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " px at " << c.bits << " bits");
    BitmapRecord b;
    memset(&b, 0, sizeof b);
    KernelBitmapInit(&b, c.width, 3, c.bits);
    EXPECT_EQ(b.bytesPerRow, c.bytesPerRow);
    ASSERT_EQ(KernelBitmapAllocate(&b, 1), 1);
    std::vector<uint8_t> row(static_cast<size_t>(c.bytesPerRow), 0xA5), back(row.size());
    EXPECT_EQ(KernelBitmapPutRow(&b, row.data(), 2, static_cast<uint32_t>(row.size())), 1);
    EXPECT_EQ(KernelBitmapPutRow(&b, row.data(), 3, static_cast<uint32_t>(row.size())), 0) << "no row 3";
    EXPECT_EQ(KernelBitmapGetRow(&b, back.data(), 2, static_cast<uint32_t>(back.size())), 1);
    EXPECT_EQ(back, row);
    EXPECT_EQ(KernelBitmapFree(&b), 1);
  }
}

// Large storage is mapped on its own; without huge pages helpers map its
// pages in while the caller writes rows. Several at once, on threads of
// their own, must each read as zeroes and keep every row; one is freed at
// once, while its pages are still being mapped.
TEST(HostBitmaps, LargeStorageIsZeroedAndKeepsItsRows) {
  const struct {
    int32_t width, height, bits;
    bool freeAtOnce;
  } cases[] = {{4000, 3000, 24, false}, {8000, 6000, 4, false}, {2000, 2100, 8, false},
               {6000, 4000, 32, true},  {1024, 4096, 8, false}, {3000, 3000, 24, false}};
  std::vector<std::thread> threads;
  std::vector<std::string> failures(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    threads.emplace_back([&, i] {
      const auto& c = cases[i];
      std::string& failure = failures[i];
      BitmapRecord b;
      memset(&b, 0, sizeof b);
      KernelBitmapInit(&b, c.width, c.height, c.bits);
      if (KernelBitmapAllocate(&b, 1) != 1) {
        failure = "not allocated";
        return;
      }
      if (!c.freeAtOnce) {
        const size_t rowBytes = static_cast<size_t>(b.bytesPerRow);
        std::vector<uint8_t> row(rowBytes), back(rowBytes);
        for (int32_t y = 0; y < c.height && failure.empty(); ++y) {
          if (KernelBitmapGetRow(&b, back.data(), y, static_cast<uint32_t>(rowBytes)) != 1 ||
              std::any_of(back.begin(), back.end(), [](uint8_t v) { return v != 0; })) {
            failure = "row " + std::to_string(y) + " not zero";
          }
          memset(row.data(), y * 7 + 1, rowBytes);
          KernelBitmapPutRow(&b, row.data(), y, static_cast<uint32_t>(rowBytes));
        }
        for (int32_t y = 0; y < c.height && failure.empty(); ++y) {
          KernelBitmapGetRow(&b, back.data(), y, static_cast<uint32_t>(rowBytes));
          if (back != std::vector<uint8_t>(rowBytes, static_cast<uint8_t>(y * 7 + 1))) {
            failure = "row " + std::to_string(y) + " not kept";
          }
        }
      }
      if (KernelBitmapFree(&b) != 1) failure = "not freed";
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(failures[i], "") << cases[i].width << " x " << cases[i].height << " at " << cases[i].bits;
  }
}

// Large storage freed while its helpers are still starting, mapping or
// leaving, over and over on two threads: the helpers and the free that
// stops them must not outlive each other's view of the work.
TEST(HostBitmaps, LargeStorageFreedAtOnceOverAndOver) {
  std::vector<std::thread> threads;
  std::vector<int> failed(2, 0);
  for (size_t i = 0; i < failed.size(); ++i) {
    threads.emplace_back([&failed, i] {
      for (int round = 0; round < 60; ++round) {
        BitmapRecord b;
        memset(&b, 0, sizeof b);
        KernelBitmapInit(&b, 4096, 4096 + 512 * (round % 4), 8);
        if (KernelBitmapAllocate(&b, 1) != 1 || KernelBitmapFree(&b) != 1) ++failed[i];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed, std::vector<int>(2, 0));
}

// A process may end with a large bitmap still being mapped in.
TEST(HostBitmapsDeathTest, ExitWithLargeStorageStillFilling) {
  EXPECT_EXIT(
      {
        BitmapRecord b;
        memset(&b, 0, sizeof b);
        KernelBitmapInit(&b, 8000, 8000, 32);
        exit(KernelBitmapAllocate(&b, 1) == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Allocates and frees a 48 MiB bitmap eight times in an address space with
// room for one, then exits: 0 when every allocation succeeded.
[[noreturn]] void AllocateWhereOneFits() {
  BitmapRecord b;
  memset(&b, 0, sizeof b);
  KernelBitmapInit(&b, 4096, 3072, 32);
  const uint64_t before = AddressSpaceBytes();
  if (KernelBitmapAllocate(&b, 1) != 1) exit(2);
  KernelBitmapFree(&b);
  // The helpers' stacks stay mapped for the next helpers; the image goes
  // once its unmapping is done.
  for (int wait = 0; wait < 500 && AddressSpaceBytes() > before + (32u << 20); ++wait) usleep(10000);
  rlimit limit;
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(AddressSpaceBytes()) + (64u << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) exit(3);
  for (int i = 0; i < 8; ++i) {
    KernelBitmapInit(&b, 4096, 3072, 32);
    if (KernelBitmapAllocate(&b, 1) != 1) exit(10 + i);
    KernelBitmapFree(&b);
  }
  exit(0);
}

// Large storage given back is unmapped by a helper while the caller goes on;
// a new image that finds no room waits for that unmapping.
TEST(HostBitmapsDeathTest, NewStorageWaitsForTheLastOnesUnmapping) {
  EXPECT_EXIT(AllocateWhereOneFits(), testing::ExitedWithCode(0), "");
}

// Threads of this process, from /proc/self/status; 0 when unknown.
int ThreadCount() {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  int threads = 0;
  while (fgets(line, sizeof line, f)) {
    if (sscanf(line, "Threads: %d", &threads) == 1) break;
  }
  fclose(f);
  return threads;
}

// The process's resident memory, in KiB.
long ResidentKiB() {
  unsigned long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return static_cast<long>(resident * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) / 1024);
}

// True when resident memory grew by `mib` MiB since `base` (KiB), give or
// take the half MiB that the test's own small allocations and code may map.
bool GrewBy(long base, int mib) {
  const long grown = ResidentKiB() - base;
  return grown > mib * 1024L - 512 && grown < mib * 1024L + 512;
}

// On one processor no helper starts; the rows' writer maps the pages in
// itself, a step past the row it writes, and whoever takes the whole
// storage gets it all mapped in. Exits 0, or the number of the check that
// failed.
[[noreturn]] void FillOnOneProcessor() {
  cpu_set_t all, one;
  if (sched_getaffinity(0, sizeof all, &all) != 0) exit(2);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  }
  if (sched_setaffinity(0, sizeof one, &one) != 0) exit(3);
  BitmapRecord b;
  memset(&b, 0, sizeof b);
  KernelBitmapInit(&b, 4096, 4096, 8);  // 16 MiB: eight steps
  if (KernelBitmapAllocate(&b, 1) != 1) exit(4);
  if (ThreadCount() != 1) exit(5);
  // Mapped in so far, in MiB: none, then each write maps its row's 2 MiB
  // step and the next, then taking the whole storage maps all 16.
  std::vector<uint8_t> row(4096, 0x5A), back(4096);
  const long base = ResidentKiB();
  if (KernelBitmapGetRow(&b, back.data(), 4095, 4096) != 1 || back != std::vector<uint8_t>(4096, 0)) exit(6);
  if (!GrewBy(base, 0)) exit(7);
  if (KernelBitmapPutRow(&b, row.data(), 0, 4096) != 1 || !GrewBy(base, 4)) exit(8);
  if (KernelBitmapPutRow(&b, row.data(), 1024, 4096) != 1 || !GrewBy(base, 8)) exit(9);
  if (!HostBitmapPixels(&b) || !GrewBy(base, 16)) exit(10);
  if (KernelBitmapGetRow(&b, back.data(), 1024, 4096) != 1 || back != row) exit(11);
  if (KernelBitmapFree(&b) != 1) exit(12);
  exit(0);
}

TEST(HostBitmapsDeathTest, LargeStorageOnOneProcessorIsFilledByItsWriter) {
  EXPECT_EXIT(FillOnOneProcessor(), testing::ExitedWithCode(0), "");
}

TEST(HostBitmaps, CreateFillsAndFreesItsPalette) {
  const int32_t palettes = Counters().livePalettes;
  uint8_t entries[8];
  ASSERT_EQ(KernelPaletteDefault(entries, 1), 1);
  BitmapRecord b;
  ASSERT_EQ(KernelBitmapCreate(&b, 1, 10, 2, 1, 0, entries, 0, 0, 0), 1);
  EXPECT_EQ(b.rowOrder, 0);
  EXPECT_EQ(Counters().livePalettes, palettes + 1);
  ASSERT_EQ(KernelBitmapFill(&b, 1), 1);
  uint8_t row[4];
  ASSERT_EQ(KernelBitmapGetRow(&b, row, 1, 4), 1);
  EXPECT_EQ(row[0], 0xFF);
  int32_t count = 0;
  const uint8_t* e = HostPaletteEntries(b.paletteHandle, &count);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(e[4], 255) << "entry 1 is white";
  KernelBitmapFree(&b);
  EXPECT_EQ(Counters().livePalettes, palettes);
}

// Expanding to 16, 24 or 32 bits goes a row at a time, so a source of any
// size expands, even one whose copy would not fit in 32 bits (2^32 + 2^18
// bytes, which once wrapped to a small buffer). A reduction to a palette
// reads the source's rows at their own depth but holds an index for every
// pixel: indices too large for this process are refused as no memory.
TEST(HostSave, ExpansionsNeedNoCopyAndTooLargeReductionsAreRefused) {
  struct Case {
    int32_t width, height, bits, want;
  };
  for (const Case c : {Case{65536, 65537, 24, 1}, Case{46341, 46341, 32, 1}, Case{30000, 30000, 16, 1},
                       Case{65536, 65537, 8, -1}, Case{65536, 65537, 4, -1}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.bits));
    BitmapRecord source;
    memset(&source, 0, sizeof source);
    KernelBitmapInit(&source, c.width, c.height, 1);  // no palette: every pixel black
    ASSERT_EQ(KernelBitmapAllocate(&source, 1), 1);
    BitmapRecord* out = nullptr;
    uint8_t* rowBuffer = nullptr;
    uint8_t* paletteBlock = nullptr;
    uint32_t flags = 0;
    EXPECT_EQ(HostSaveStart(&source, &out, c.bits, &flags, &rowBuffer, 1, nullptr, nullptr, &paletteBlock), c.want);
    if (c.want == 1) {
      ASSERT_NE(out, nullptr);
      memset(rowBuffer, 0xAB, static_cast<size_t>(out->bytesPerRow));
      EXPECT_EQ(HostSaveRow(&source, out, rowBuffer, c.height - 1, 1, flags, nullptr, nullptr, paletteBlock), 1);
      EXPECT_EQ(rowBuffer[0], 0);
      EXPECT_EQ(rowBuffer[out->bytesPerRow - 2], 0) << "a colour byte of the last pixel";
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(HostSaveEnd(&source, &out, &flags, &rowBuffer, &paletteBlock), 1);
    EXPECT_EQ(HostLiveSaves(), 0);
    KernelBitmapFree(&source);
  }
}

TEST(HostPalettes, DefaultsForEachDepth) {
  uint8_t entries[1024];
  for (int bits : {1, 4, 8}) {
    memset(entries, 0xEE, sizeof entries);
    EXPECT_EQ(KernelPaletteDefault(entries, bits), 1);
    const int n = 1 << bits;
    EXPECT_EQ(entries[4 * n - 1], 0) << "reserved byte of the last entry";
    if (n < 256) {
      EXPECT_EQ(entries[4 * n], 0xEE) << "nothing written past 2^bits entries";
    }
    EXPECT_EQ(entries[0] | entries[1] | entries[2], 0) << "entry 0 is black";
  }
  EXPECT_EQ(KernelPaletteDefault(entries, 24), 0);
}

TEST(HostCallTable, FillsTwentySlotsAndTakesOverrides) {
  void* table[BMPF_CALL_TABLE_SLOTS + 1];
  for (void*& slot : table) slot = &table;
  EXPECT_EQ(KernelGetCallTable(table), 1);
  EXPECT_EQ(table[BMPF_CALL_TABLE_SLOTS], static_cast<void*>(&table)) << "nothing past 80 bytes";
  int marker;
  HostSetCallTableSlot(BMPF_SLOT_MASK_RECEIVER, &marker);
  KernelGetCallTable(table);
  EXPECT_EQ(table[BMPF_SLOT_MASK_RECEIVER / 4], static_cast<void*>(&marker));
  HostResetCallTable();
  KernelGetCallTable(table);
  EXPECT_NE(table[BMPF_SLOT_MASK_RECEIVER / 4], static_cast<void*>(&marker));
}

}  // namespace
