#include "report/batch_progress.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "report/messages.h"

namespace bmpf_tool {
namespace {

std::atomic<size_t> total{0}, converted{0}, failed{0}, skipped{0};
size_t expected = 0;
bool shown = false;
std::mutex drawing;
// Never freed: the interrupt thread may read it until the process ends.
std::atomic<const std::string*> folder{nullptr};

constexpr int kBarWidth = 30;

// Draws "[#####.....] done/expected, N failed" over the line before, or
// "N done, N failed" when the total is not known; `drawing` held.
void DrawLocked() {
  const size_t failures = failed;
  const size_t done = converted + failures + skipped;
  if (expected) {
    const int filled = static_cast<int>(kBarWidth * std::min(done, expected) / expected);
    fprintf(stderr, "\r[%.*s%.*s] %zu/%zu", filled, "##############################", kBarWidth - filled,
            "..............................", done, expected);
  } else {
    fprintf(stderr, "\r%zu done", done);
  }
  if (failures) fprintf(stderr, ", %zu failed", failures);
  fflush(stderr);
}

void Draw() {
  if (!shown) return;
  std::lock_guard<std::mutex> lock(drawing);
  DrawLocked();
}

}  // namespace

void StartBatchProgress(size_t count, const std::string& into, size_t inAll, bool quiet) {
  converted = 0;
  failed = 0;
  skipped = 0;
  folder = new std::string(into);
  total = count;
  expected = inAll;
  shown = isatty(STDERR_FILENO) && !quiet;
  Draw();
}

void GrowBatchProgress(size_t more) { total += more; }

void CountBatchFile(bool failedFile) {
  ++(failedFile ? failed : converted);
  Draw();
}

void CountBatchSkipped() {
  ++skipped;
  Draw();
}

void PrintAboveProgress(const std::string& words) {
  std::lock_guard<std::mutex> lock(drawing);
  fprintf(stderr, "%sbmpf: %s\n", shown ? "\r\033[K" : "", words.c_str());
  if (shown) DrawLocked();
}

void EndBatchProgress() {
  if (!shown) return;
  std::lock_guard<std::mutex> lock(drawing);
  fputs("\r\033[K", stderr);
  fflush(stderr);
  // Lines printed after the batch are not drawn above a progress line.
  shown = false;
}

BatchCounts BatchProgress() {
  BatchCounts counts;
  counts.total = total;
  counts.converted = converted;
  counts.failed = failed;
  const std::string* into = folder;
  if (into) counts.folder = into->c_str();
  return counts;
}

}  // namespace bmpf_tool
