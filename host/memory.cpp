// Memory blocks for the module, counted so tests can see leaks.
#include <stdlib.h>

#include "host_state.h"

using namespace imgk;

namespace {

// The largest block handed out; a bigger request fails as memory would.
constexpr uint32_t kMaxBlockBytes = 1u << 30;

}  // namespace

extern "C" {

BMPF_KERNEL_API void* BMPF_CALL KernelMemAlloc(uint32_t size) {
  Counters& c = GlobalCounters();
  ++c.allocations;
  if (AllocationFault().Hit() || size > kMaxBlockBytes || (size != 0 && size == RefusedBlockSize().load())) {
    return nullptr;
  }
  void* block = malloc(size ? size : 1);
  if (block) ++c.liveBlocks;
  return block;
}

BMPF_KERNEL_API void BMPF_CALL KernelMemFree(void* block) {
  if (!block) return;
  --GlobalCounters().liveBlocks;
  free(block);
}

}  // extern "C"
