// The call table the stand-in hands the module: 20 slots, of which the module
// uses the mask receiver (byte 8) and the mask provider (byte 68).
#include <string.h>

#include <mutex>

#include "host_state.h"

using namespace imgk;

namespace {

std::mutex g_table_mutex;
bool g_overridden[BMPF_CALL_TABLE_SLOTS];
void* g_override[BMPF_CALL_TABLE_SLOTS];

// The stand-in's own operation for a slot (byte offset), or null.
void* OwnSlot(unsigned byteOffset) {
  switch (byteOffset) {
    case BMPF_SLOT_MASK_RECEIVER: return reinterpret_cast<void*>(&HostMaskReceiver);
    case BMPF_SLOT_MASK_PROVIDER: return reinterpret_cast<void*>(&HostMaskProvider);
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

BMPF_KERNEL_API int32_t BMPF_CALL KernelGetCallTable(void* table) {
  ++GlobalCounters().callTableFills;
  void* slots[BMPF_CALL_TABLE_SLOTS];
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    for (unsigned i = 0; i < BMPF_CALL_TABLE_SLOTS; ++i) slots[i] = g_overridden[i] ? g_override[i] : OwnSlot(4 * i);
  }
  memcpy(table, slots, sizeof slots);
  return 1;
}

IMGK_API void HostSetCallTableSlot(uint32_t byteOffset, void* operation) {
  if (byteOffset % 4 != 0 || byteOffset / 4 >= BMPF_CALL_TABLE_SLOTS) return;
  std::lock_guard<std::mutex> lock(g_table_mutex);
  g_overridden[byteOffset / 4] = true;
  g_override[byteOffset / 4] = operation;
}

IMGK_API void HostResetCallTable(void) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  for (unsigned i = 0; i < BMPF_CALL_TABLE_SLOTS; ++i) g_overridden[i] = false;
}

}  // extern "C"
