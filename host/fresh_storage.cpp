// Zeroed pixel storage. Small storage comes from calloc. Storage of 4 MiB and
// more is mapped on its own, in huge pages where the system offers them, so
// that a large image costs a few hundred page faults instead of one per
// 4 KiB. Helper threads map its pages in, first to last, while the caller
// goes on filling it, so that the filling seldom waits for a fault; and
// unmap it when it is given back, while the caller goes on.
#include "fresh_storage.h"

#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#if !defined(_WIN32) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#define BMPF_MAPPED_STORAGE 1
#endif

namespace imgk {

#if defined(BMPF_MAPPED_STORAGE)
namespace {

constexpr uint64_t kLargeStorageBytes = 4u << 20;
constexpr size_t kHugePage = 2u << 20;
// Helpers map pages in steps of one huge page, taken in order.
constexpr size_t kStep = kHugePage;
// At most this many helpers for one storage, one a step, and one fewer than
// the processors in all.
constexpr unsigned kHelpersPerStorage = 6;

// BMPF_NO_HUGEPAGES=1 stops the request, so that benchmarks can show figures
// either way; the storage is mapped the same.
bool HugePagesWanted() {
  static const bool wanted = [] {
    const char* off = getenv("BMPF_NO_HUGEPAGES");
    return !(off && strcmp(off, "1") == 0);
  }();
  return wanted;
}

size_t MappedLength(uint64_t bytes) { return (static_cast<size_t>(bytes) + kHugePage - 1) & ~(kHugePage - 1); }

// The pages of one storage being mapped in by helpers. The helpers wait at
// a gate until all of them are started: a helper mapping pages holds the
// process's memory map for reading, and starting a thread (its stack is
// mapped) has to wait for every such step to end.
struct PageFill {
  uint8_t* start = nullptr;
  size_t length = 0;
  std::atomic<size_t> nextStep{0};
  std::vector<std::thread> helpers;
  std::mutex gateLock;
  std::condition_variable gateOpened;
  bool gateOpen = false;

  void OpenGate() {
    {
      const std::lock_guard<std::mutex> hold(gateLock);
      gateOpen = true;
    }
    gateOpened.notify_all();
  }
  void MapSteps() {
    {
      std::unique_lock<std::mutex> hold(gateLock);
      gateOpened.wait(hold, [this] { return gateOpen; });
    }
    for (;;) {
      const size_t offset = nextStep.fetch_add(1) * kStep;
      if (offset >= length) return;
      madvise(start + offset, std::min(kStep, length - offset), MADV_POPULATE_WRITE);
    }
  }
  // Stops the helpers after their current step and waits for them.
  void Finish() {
    nextStep.store(length / kStep + 1);
    for (std::thread& t : helpers) t.join();
  }
};

std::mutex fillsLock;
// Never destroyed: a process may exit with a bitmap still filling, and its
// helpers end with it.
std::vector<std::unique_ptr<PageFill>>& Fills() {
  static auto* fills = new std::vector<std::unique_ptr<PageFill>>;
  return *fills;
}
std::atomic<unsigned> helpersRunning{0};

// Takes up to `wanted` helper places from the process's share. The
// processors are counted once: the count reads a file each time.
unsigned TakeHelperPlaces(unsigned wanted) {
  static const unsigned limit = [] {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors - 1 : 0;
  }();
  unsigned taken = 0;
  while (taken < wanted) {
    unsigned running = helpersRunning.load();
    if (running >= limit) break;
    if (helpersRunning.compare_exchange_weak(running, running + 1)) ++taken;
  }
  return taken;
}

// Starts helpers mapping the pages of [p, p + length); false when none could
// be started.
bool StartPageFill(uint8_t* p, size_t length) {
  const size_t steps = (length + kStep - 1) / kStep;
  const unsigned places =
      TakeHelperPlaces(steps < kHelpersPerStorage ? static_cast<unsigned>(steps) : kHelpersPerStorage);
  if (places == 0) return false;
  auto fill = std::make_unique<PageFill>();
  fill->start = p;
  fill->length = length;
  PageFill* const f = fill.get();
  for (unsigned i = 0; i < places; ++i) {
    try {
      f->helpers.emplace_back([f] { f->MapSteps(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  f->OpenGate();
  helpersRunning -= places - static_cast<unsigned>(f->helpers.size());
  if (f->helpers.empty()) return false;
  const std::lock_guard<std::mutex> hold(fillsLock);
  Fills().push_back(std::move(fill));
  return true;
}

// Stops and waits for the helpers of the storage at p, if it has any.
void EndPageFill(uint8_t* p) {
  std::unique_ptr<PageFill> fill;
  {
    const std::lock_guard<std::mutex> hold(fillsLock);
    auto& fills = Fills();
    auto it = std::find_if(fills.begin(), fills.end(), [p](const auto& f) { return f->start == p; });
    if (it == fills.end()) return;
    fill = std::move(*it);
    fills.erase(it);
  }
  fill->Finish();
  helpersRunning -= static_cast<unsigned>(fill->helpers.size());
}

// Storage given back to a helper to unmap, so that the caller goes on at
// once: the unmapping of a large image overlaps what its caller does next.
// Never destroyed, as the helpers may outlive static destruction.
struct PendingUnmaps {
  std::mutex lock;
  std::condition_variable done;
  unsigned count = 0;
};
PendingUnmaps& Unmaps() {
  static auto* unmaps = new PendingUnmaps;
  return *unmaps;
}

void UnmapNowOrLater(uint8_t* p, size_t length) {
  if (TakeHelperPlaces(1) == 1) {
    PendingUnmaps& u = Unmaps();
    {
      const std::lock_guard<std::mutex> hold(u.lock);
      ++u.count;
    }
    try {
      std::thread([p, length, &u] {
        munmap(p, length);
        --helpersRunning;
        const std::lock_guard<std::mutex> hold(u.lock);
        if (--u.count == 0) u.done.notify_all();
      }).detach();
      return;
    } catch (const std::system_error&) {
      --helpersRunning;
      const std::lock_guard<std::mutex> hold(u.lock);
      --u.count;
    }
  }
  munmap(p, length);
}

// Waits until the helpers have unmapped all they were given: in a 32-bit
// process, the address space a new image needs may be what they hold.
void WaitForUnmaps() {
  PendingUnmaps& u = Unmaps();
  std::unique_lock<std::mutex> hold(u.lock);
  u.done.wait(hold, [&u] { return u.count == 0; });
}

// What take() gives, or when it finds no room, what it gives once the
// helpers' pending unmaps are done.
template <class Take, class Result>
Result WithRoom(const Take& take, Result failed) {
  const Result got = take();
  if (got != failed) return got;
  WaitForUnmaps();
  return take();
}

}  // namespace

uint8_t* AllocateStorage(uint64_t bytes) {
  if (bytes < kLargeStorageBytes) {
    return static_cast<uint8_t*>(
        WithRoom([bytes] { return calloc(bytes ? bytes : 1, 1); }, static_cast<void*>(nullptr)));
  }
  const size_t length = MappedLength(bytes);
  // Mapped a huge page longer and cut to huge-page boundaries, so that every
  // 2 MiB of it can be a huge page.
  void* p = WithRoom(
      [length] {
        return mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      },
      MAP_FAILED);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + length), kHugePage - (aligned - start));
  uint8_t* const pixels = reinterpret_cast<uint8_t*>(aligned);
  // Helpers map the pages in ahead of the rows where there are processors
  // to spare. Where there are not, huge pages fault in as the rows come, and
  // 4 KiB pages are mapped in here by one call, which costs less than a
  // fault each.
  if (HugePagesWanted()) madvise(pixels, length, MADV_HUGEPAGE);
  if (!StartPageFill(pixels, length) && !HugePagesWanted()) madvise(pixels, length, MADV_POPULATE_WRITE);
  return pixels;
}

void FreeStorage(uint8_t* pixels, uint64_t bytes) {
  if (bytes < kLargeStorageBytes) {
    free(pixels);
    return;
  }
  EndPageFill(pixels);
  UnmapNowOrLater(pixels, MappedLength(bytes));
}

#else

uint8_t* AllocateStorage(uint64_t bytes) { return static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1)); }

void FreeStorage(uint8_t* pixels, uint64_t /*bytes*/) { free(pixels); }

#endif

}  // namespace imgk
