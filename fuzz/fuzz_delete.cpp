// fltDeletePage on any bytes: a documented result, the file closed, nothing
// allocated left behind; a refusal changes nothing and a deletion takes
// exactly one 16-byte directory entry off the file.
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "imgkernel_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 1) return 0;
  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(data, size - 1);
  const std::vector<uint8_t> before = file.Contents();
  DeletePageRequest request;
  memset(&request, 0, sizeof request);
  request.fileName = file.path();
  request.pageNumber = static_cast<int8_t>(data[size - 1]);
  HostCounters was;
  HostGetCounters(&was);
  const int32_t result = fltDeletePage(&request);
  HostCounters is;
  HostGetCounters(&is);
  Require(result == 1 || result == -4 || result == -5 || result == -14 || result == -310 || result == -311,
          "a documented result");
  Require(is.openFiles == was.openFiles && is.liveBlocks == was.liveBlocks, "file closed, blocks freed");
  const std::vector<uint8_t> after = file.Contents();
  if (result == -310 || result == -311) Require(after == before, "a refusal changes nothing");
  if (result == 1) {
    Require(after.size() + 16 == before.size(), "one entry removed");
    Require(
        after[4] + 256 * after[5] + 1 == ((before[4] + 256 * before[5]) & 0xFFFF) || (before[4] == 0 && before[5] == 0),
        "image count one less");
  }
  return 0;
}
