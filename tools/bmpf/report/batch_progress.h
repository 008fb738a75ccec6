// How far a batch of conversions is, for the words of an interrupt. The
// counts are atomics: the thread that reports an interrupt reads them
// without taking a lock the batch might hold.
#pragma once

#include <stddef.h>

#include <string>

namespace bmpf_tool {

struct BatchCounts {
  size_t total = 0;  // 0: no batch has started
  size_t converted = 0, failed = 0;
  const char* folder = "";
};

// A batch of `total` inputs converted into `folder` starts.
void StartBatchProgress(size_t total, const std::string& folder);

// `more` inputs join the batch (one that reads its inputs in chunks).
void GrowBatchProgress(size_t more);

// One input of the batch is done: converted, or failed.
void CountBatchFile(bool failed);

// The batch's counts as they are now.
BatchCounts BatchProgress();

}  // namespace bmpf_tool
