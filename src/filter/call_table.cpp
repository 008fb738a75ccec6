#include "filter/call_table.h"

#include "kernel/kernel.h"

namespace bmpf {
namespace {

// 20 slots of 32-bit pointers; zero until the kernel first fills it. The
// module never writes a slot of its own choosing: it only publishes what the
// kernel filled.
void* g_kernel_call_table[BMPF_CALL_TABLE_SLOTS];

// Reads the slot at a byte offset of the table.
void* SlotAt(unsigned byteOffset) {
  return __atomic_load_n(&g_kernel_call_table[byteOffset / sizeof(void*)], __ATOMIC_ACQUIRE);
}

}  // namespace

// The kernel fills a table on this call's stack, which is then published
// slot by slot with atomic stores: loads and saves on several threads each
// refill the table without a data race, and every slot holds what the
// kernel gave, as if it had written the module's table itself.
void FetchKernelCallTable() {
  void* filled[BMPF_CALL_TABLE_SLOTS] = {};
  KernelGetCallTable(filled);
  for (unsigned i = 0; i < BMPF_CALL_TABLE_SLOTS; ++i) {
    __atomic_store_n(&g_kernel_call_table[i], filled[i], __ATOMIC_RELEASE);
  }
}

MaskReceiver CallTableMaskReceiver() { return reinterpret_cast<MaskReceiver>(SlotAt(BMPF_SLOT_MASK_RECEIVER)); }

MaskProvider CallTableMaskProvider() { return reinterpret_cast<MaskProvider>(SlotAt(BMPF_SLOT_MASK_PROVIDER)); }

}  // namespace bmpf
