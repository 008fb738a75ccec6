// How far a batch of conversions is: the words of an interrupt, and the
// progress line on a terminal. The counts are atomics: the thread that
// reports an interrupt reads them without taking a lock the batch might
// hold.
#pragma once

#include <stddef.h>

#include <string>

namespace bmpf_tool {

struct BatchCounts {
  size_t total = 0;  // 0: no batch has started
  size_t converted = 0, failed = 0;
  const char* folder = "";
};

// A batch of `total` inputs converted into `folder` starts. `expected`
// is how many outputs it will handle in all when that is known before it
// starts (0: not known); the progress line, one running count over the
// whole batch, is drawn at once on a terminal, unless `quiet`.
void StartBatchProgress(size_t total, const std::string& folder, size_t expected, bool quiet);

// `more` inputs join the batch (one that reads its inputs in chunks).
void GrowBatchProgress(size_t more);

// One output of the batch is done: converted, or failed; or kept (skipped).
void CountBatchFile(bool failed);
void CountBatchSkipped();

// Prints "bmpf: words" on a line of its own above the progress line.
void PrintAboveProgress(const std::string& words);

// Clears the progress line, at the end of the batch.
void EndBatchProgress();

// The batch's counts as they are now.
BatchCounts BatchProgress();

}  // namespace bmpf_tool
