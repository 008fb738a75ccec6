// Page work by helper threads. The helpers wait at a gate until all of them
// are started: a helper in a step holds the process's memory map for
// reading, and starting a thread (its stack is mapped) waits for every such
// step to end.
#include "page_work.h"

#if defined(BMPF_MAPPED_STORAGE)
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace imgk {
namespace {

// Steps of one huge page that [0, length) takes.
size_t StepsOf(size_t length) { return (length + kHugePageBytes - 1) / kHugePageBytes; }

// A helper only calls madvise: a small stack keeps a 32-bit process's
// address space for images, where the default would take 8 MiB a helper.
constexpr size_t kHelperStack = 64u << 10;

std::atomic<unsigned> helpersRunning{0};

// Processors this process may run on: those of its affinity mask (taskset, a
// Slurm job step, a container's cpuset), not all the machine has. Helpers
// beyond them only take turns with the thread that fills the storage.
unsigned UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

// Takes up to `wanted` helper places from the process's share, as many as
// its processors, counted afresh for each work (a system call: the mask may
// change while the process runs). Work its starter shares has none on one
// processor, where helpers only take turns with the starter. On more, the
// helpers are not one fewer than the processors: a lone helper woken on
// its starter's processor may stay there while another is idle.
unsigned TakeHelperPlaces(unsigned wanted, bool shared) {
  const unsigned processors = UsableProcessors();
  const unsigned limit = shared && processors < 2 ? 0 : processors;
  unsigned taken = 0;
  while (taken < wanted) {
    unsigned running = helpersRunning.load();
    if (running >= limit) break;
    if (helpersRunning.compare_exchange_weak(running, running + 1)) ++taken;
  }
  return taken;
}

// Runs run(arg) on a detached thread of a small stack; false when no
// thread could be started.
bool StartDetached(void* (*run)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, kHelperStack) == 0 &&
                       pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                       pthread_create(&thread, &attr, run, arg) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

}  // namespace

class PageWork {
 public:
  PageWork(uint8_t* start, size_t length, int advice, PageWorkDone done)
      : start_(start), length_(length), advice_(advice), done_(done) {}

  // Starts a helper in each of `places` helper places taken, gives back the
  // places of those that could not start and opens the gate; false when none
  // started (and the gate stays shut). Work handed off may be gone once the
  // gate is open.
  bool StartHelpers(unsigned places) {
    unsigned started = 0;
    while (started < places && StartDetached(&PageWork::Help, this)) ++started;
    helpersRunning -= places - started;
    if (started == 0) return false;
    // Woken under the lock: a helper of work handed off may free it as soon
    // as the lock is released.
    const std::lock_guard<std::mutex> hold(lock_);
    helpers_ = started;
    gateOpen_ = true;
    changed_.notify_all();
    return true;
  }

  // Steps for the writer, as TakePageStepsUpTo says.
  void TakeStepsUpTo(size_t end) {
    const size_t wanted = (end ? (end - 1) / kHugePageBytes : 0) + 2;  // steps [0, wanted) taken
    const size_t steps = StepsOf(length_);
    while (nextStep_.load(std::memory_order_relaxed) < (wanted < steps ? wanted : steps)) {
      if (!TakeStep()) break;
    }
  }

  // Opens the gate of work no helper shares, so that Stop finds it done.
  void OpenWithoutHelpers() {
    const std::lock_guard<std::mutex> hold(lock_);
    gateOpen_ = true;
  }

  void Stop() {
    nextStep_.store(StepsOf(length_));
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return gateOpen_ && out_ == helpers_; });
  }

 private:
  static void* Help(void* self) {
    PageWork* const work = static_cast<PageWork*>(self);
    {
      std::unique_lock<std::mutex> hold(work->lock_);
      work->changed_.wait(hold, [work] { return work->gateOpen_; });
    }
    work->Work();
    return nullptr;
  }

  void Work() {
    while (TakeStep()) {
    }
    Leave();
  }

  // Takes the next step and gives its pages the advice; false when every
  // step was taken.
  bool TakeStep() {
    const size_t offset = nextStep_.fetch_add(1) * kHugePageBytes;
    if (offset >= length_) return false;
    madvise(start_ + offset, std::min(kHugePageBytes, length_ - offset), advice_);
    return true;
  }

  // The last helper out runs `done` and frees work handed off, or wakes
  // Stop, which may free the work at once: no helper touches the work
  // after the lock.
  void Leave() {
    const PageWorkDone done = done_;
    --helpersRunning;
    bool last;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      last = ++out_ == helpers_;
      if (last && !done) changed_.notify_all();
    }
    if (last && done) {
      done(start_, length_);
      delete this;
    }
  }

  uint8_t* const start_;
  const size_t length_;
  const int advice_;
  const PageWorkDone done_;
  std::atomic<size_t> nextStep_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  bool gateOpen_ = false;
  unsigned helpers_ = 0;  // helpers started, known once the gate is open
  unsigned out_ = 0;
};

namespace {

// Work with as many helpers as places could be taken; with none, null for
// work handed off, and for shared work, work that its writer does alone.
PageWork* Start(uint8_t* start, size_t length, int advice, unsigned helpers, PageWorkDone done) {
  const size_t steps = StepsOf(length);
  const unsigned places = TakeHelperPlaces(steps < helpers ? static_cast<unsigned>(steps) : helpers, done == nullptr);
  if (places == 0 && done) return nullptr;
  PageWork* const work = new (std::nothrow) PageWork(start, length, advice, done);
  if (!work) {
    helpersRunning -= places;
    return nullptr;
  }
  if (places == 0 || !work->StartHelpers(places)) {
    if (done) {
      delete work;
      return nullptr;
    }
    work->OpenWithoutHelpers();
  }
  return work;
}

}  // namespace

PageWork* StartPageWork(uint8_t* start, size_t length, int advice, unsigned helpers) {
  return Start(start, length, advice, helpers, nullptr);
}

void TakePageStepsUpTo(PageWork* work, size_t end) { work->TakeStepsUpTo(end); }

void StopPageWork(PageWork* work) {
  work->Stop();
  delete work;
}

bool HandOffPageWork(uint8_t* start, size_t length, int advice, unsigned helpers, PageWorkDone done) {
  return Start(start, length, advice, helpers, done) != nullptr;
}

}  // namespace imgk
#endif
