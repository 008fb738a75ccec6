// A journal of file reads, writes and seeks, for tests that check how the
// module moves through a file.
#include <mutex>
#include <new>
#include <vector>

#include "host_state.h"

using namespace imgk;

namespace {

std::mutex g_journal_mutex;
bool g_recording = false;
std::vector<HostFileEvent> g_events;

}  // namespace

namespace imgk {

std::atomic<bool> g_journal_recording{false};

// An event the journal has no memory for is left out; the tests that read
// the journal then see it incomplete.
void JournalFileEvent(int32_t op, int32_t handle, int32_t a, int32_t b, int32_t result) {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  if (!g_recording) return;
  try {
    g_events.push_back(HostFileEvent{op, handle, a, b, result});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace imgk

extern "C" {

IMGK_API void HostJournalStart(void) {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  g_events.clear();
  g_recording = true;
  g_journal_recording = true;
}

IMGK_API void HostJournalStop(void) {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  g_recording = false;
  g_journal_recording = false;
}

IMGK_API int32_t HostJournalEvents(HostFileEvent* out, int32_t max) {
  std::lock_guard<std::mutex> lock(g_journal_mutex);
  const int32_t n = static_cast<int32_t>(g_events.size());
  for (int32_t i = 0; i < n && i < max; ++i) out[i] = g_events[static_cast<size_t>(i)];
  return n;
}

}  // extern "C"
