// Memory blocks for the module, counted so tests can see leaks.
#include <stdlib.h>

#include "host_state.h"

using namespace imgk;

extern "C" {

BMPF_KERNEL_API void* BMPF_CALL KernelMemAlloc(uint32_t size) {
  Counters& c = GlobalCounters();
  ++c.allocations;
  if (AllocationFault().Hit()) return nullptr;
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
