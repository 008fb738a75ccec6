#include "report/batch_progress.h"

#include <atomic>

namespace bmpf_tool {
namespace {

std::atomic<size_t> total{0}, converted{0}, failed{0};
// Never freed: the interrupt thread may read it until the process ends.
std::atomic<const std::string*> folder{nullptr};

}  // namespace

void StartBatchProgress(size_t count, const std::string& into) {
  converted = 0;
  failed = 0;
  folder = new std::string(into);
  total = count;
}

void GrowBatchProgress(size_t more) { total += more; }

void CountBatchFile(bool failedFile) { ++(failedFile ? failed : converted); }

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
