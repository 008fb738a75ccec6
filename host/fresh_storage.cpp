// Zeroed pixel storage. Small storage comes from calloc. Storage of 4 MiB and
// more is mapped on its own, in huge pages where the system offers them, so
// that a large image costs a few hundred page faults instead of one per
// 4 KiB. Its pages are mapped in, first to last, in steps taken by helper
// threads where the process has processors to spare and by the thread that
// fills it, just ahead of its rows, where the helpers are not ahead; so that
// the filling seldom waits for a fault, and on one processor finds the
// pages it writes still in the cache. Helpers also drop its pages and unmap
// it when it is given back, while the caller goes on.
#include "fresh_storage.h"

#include <stdlib.h>
#include <string.h>

#include "page_work.h"

#if defined(BMPF_MAPPED_STORAGE)
#include <condition_variable>
#include <mutex>
#endif

namespace imgk {

#if defined(BMPF_MAPPED_STORAGE)
namespace {

constexpr uint64_t kLargeStorageBytes = 4u << 20;
// At most this many helpers map one storage's pages in, and this many drop
// them (more gave no more).
constexpr unsigned kFillHelpers = 6;
constexpr unsigned kDropHelpers = 4;

// BMPF_NO_HUGEPAGES=1 stops the request, so that benchmarks can show figures
// either way; the storage is mapped the same.
bool HugePagesWanted() {
  static const bool wanted = [] {
    const char* off = getenv("BMPF_NO_HUGEPAGES");
    return !(off && strcmp(off, "1") == 0);
  }();
  return wanted;
}

size_t MappedLength(uint64_t bytes) {
  return (static_cast<size_t>(bytes) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

// Storage given back to helpers to unmap, so that the caller goes on at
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

// Drops the pages of storage given back, in helpers, and unmaps it after
// the last: several helpers give the pages back sooner than one.
void UnmapNowOrLater(uint8_t* p, size_t length) {
  PendingUnmaps& u = Unmaps();
  {
    const std::lock_guard<std::mutex> hold(u.lock);
    ++u.count;
  }
  const PageWorkDone unmap = [](uint8_t* start, size_t bytes) {
    munmap(start, bytes);
    PendingUnmaps& pending = Unmaps();
    const std::lock_guard<std::mutex> hold(pending.lock);
    if (--pending.count == 0) pending.done.notify_all();
  };
  if (HandOffPageWork(p, length, MADV_DONTNEED, kDropHelpers, unmap)) return;
  unmap(p, length);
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

uint8_t* AllocateStorage(uint64_t bytes, StorageFill** fill) {
  *fill = nullptr;
  if (bytes < kLargeStorageBytes) {
    return static_cast<uint8_t*>(
        WithRoom([bytes] { return calloc(bytes ? bytes : 1, 1); }, static_cast<void*>(nullptr)));
  }
  const size_t length = MappedLength(bytes);
  // Mapped a huge page longer and cut to huge-page boundaries, so that every
  // 2 MiB of it can be a huge page.
  void* p = WithRoom(
      [length] {
        return mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      },
      MAP_FAILED);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~static_cast<uintptr_t>(kHugePageBytes - 1);
  if (aligned > start) munmap(p, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + length), kHugePageBytes - (aligned - start));
  uint8_t* const pixels = reinterpret_cast<uint8_t*>(aligned);
  if (HugePagesWanted()) madvise(pixels, length, MADV_HUGEPAGE);
  PageWork* const work = StartPageWork(pixels, length, MADV_POPULATE_WRITE, kFillHelpers);
  // Without memory for the work, huge pages fault in as the rows come, and
  // 4 KiB pages are mapped in here by one call, which costs less than a
  // fault each.
  if (!work && !HugePagesWanted()) madvise(pixels, length, MADV_POPULATE_WRITE);
  *fill = reinterpret_cast<StorageFill*>(work);
  return pixels;
}

void ReadyStorageUpTo(StorageFill* fill, uint64_t end) {
  if (fill) TakePageStepsUpTo(reinterpret_cast<PageWork*>(fill), static_cast<size_t>(end));
}

void FreeStorage(uint8_t* pixels, uint64_t bytes, StorageFill* fill) {
  if (bytes < kLargeStorageBytes) {
    free(pixels);
    return;
  }
  if (fill) StopPageWork(reinterpret_cast<PageWork*>(fill));
  UnmapNowOrLater(pixels, MappedLength(bytes));
}

#else

uint8_t* AllocateStorage(uint64_t bytes, StorageFill** fill) {
  *fill = nullptr;
  return static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1));
}

void ReadyStorageUpTo(StorageFill* /*fill*/, uint64_t /*end*/) {}

void FreeStorage(uint8_t* pixels, uint64_t /*bytes*/, StorageFill* /*fill*/) { free(pixels); }

#endif

}  // namespace imgk
