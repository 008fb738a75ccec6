// Helper threads that give one madvise advice to the pages of a range, in
// steps taken first to last, while the thread that started them goes on:
// mapping a large bitmap's pages in ahead of its rows, dropping them when it
// is given back. The thread that writes the range may take steps too, those
// no helper has taken yet, just ahead of what it writes.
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
// step and fewer when the process's share (as many as the processors it
// may run on) is taken: none on one processor, where the writer does the
// work alone. Null only when there is no memory for the work. StopPageWork
// ends it.
PageWork* StartPageWork(uint8_t* start, size_t length, int advice, unsigned helpers);

// For the thread that writes the range, before it writes below start +
// `end`: takes, and gives the advice to, the steps no helper has taken, up
// to the one after the step that holds byte end - 1, so that its writes
// seldom find a page not yet mapped. One atomic load when helpers are
// ahead.
void TakePageStepsUpTo(PageWork* work, size_t end);

// Stops the work after the steps in progress, waits until its helpers are
// out, and frees it.
void StopPageWork(PageWork* work);

// As StartPageWork, for work that ends on its own and that its starter
// does not share: `done` runs after the last step, and helpers start on one
// processor too, so that the starter goes on at once. False when no helper
// could be started.
bool HandOffPageWork(uint8_t* start, size_t length, int advice, unsigned helpers, PageWorkDone done);

}  // namespace imgk
#endif
