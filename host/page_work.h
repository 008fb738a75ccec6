// Helper threads that give one madvise advice to the pages of a range, in
// steps taken first to last, while the thread that started them goes on:
// mapping a large bitmap's pages in ahead of its rows, dropping them when it
// is given back.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#if !defined(_WIN32) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
#define BMPF_MAPPED_STORAGE 1
#endif

#if defined(BMPF_MAPPED_STORAGE)
namespace imgk {

// Helpers take steps of one huge page, which large storage is aligned to,
// so that no huge page is split between two steps.
constexpr size_t kHugePageBytes = 2u << 20;

class PageWork;

// Runs in the last helper out of work handed off, once every step is done.
using PageWorkDone = void (*)(uint8_t* start, size_t length);

// Starts up to `helpers` helpers on [start, start + length), at most one a
// step and fewer when the process's share (one fewer than the processors)
// is taken. Null when none could be started. StopPageWork ends it.
PageWork* StartPageWork(uint8_t* start, size_t length, int advice, unsigned helpers);

// Stops the work after the steps in progress, waits until its helpers are
// out, and frees it.
void StopPageWork(PageWork* work);

// As StartPageWork, for work that ends on its own: `done` runs after the
// last step. False when no helper could be started.
bool HandOffPageWork(uint8_t* start, size_t length, int advice, unsigned helpers, PageWorkDone done);

}  // namespace imgk
#endif
