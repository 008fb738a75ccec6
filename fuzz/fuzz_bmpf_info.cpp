// The whole of `bmpf info` (text or JSON), or of `bmpf check`, over one
// input held in memory: exit 0 or 1, and nothing thrown, leaked or read out
// of bounds.
#include <stdio.h>

#include "cli/commands.h"
#include "report/messages.h"
#include "fuzz_input.h"

// Longer inputs only make longer directories (a page is a few calls and a
// line), not new code.
BMPF_FUZZ_DEFAULT_MAX_LEN(8 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  static bmpf_fuzz::MemoryFile* file = [] {
    // What info and check print is not looked at; their exit status is.
    if (!freopen("/dev/null", "w", stdout)) abort();
    return new bmpf_fuzz::MemoryFile;
  }();
  if (size < 1) return 0;
  file->Reset(data, size - 1);
  const bool json = data[size - 1] & 1;
  const int status = data[size - 1] & 2 ? RunCheck(json, {file->path()}) : RunInfo(json, {file->path()});
  Require(status == kExitOk || status == kExitFailed, "exit 0 or 1");
  return 0;
}
