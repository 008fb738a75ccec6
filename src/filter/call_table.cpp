#include "filter/call_table.h"

#include <string.h>

#include "kernel/kernel.h"

namespace bmpf {
namespace {

// 20 slots of 32-bit pointers; zero until the kernel first fills it. The
// module never writes a slot itself.
void* g_kernel_call_table[BMPF_CALL_TABLE_SLOTS];

// Reads the slot at a byte offset of the table.
void* SlotAt(unsigned byteOffset) {
  void* slot;
  memcpy(&slot, reinterpret_cast<const unsigned char*>(g_kernel_call_table) + byteOffset, sizeof slot);
  return slot;
}

}  // namespace

void FetchKernelCallTable() { KernelGetCallTable(g_kernel_call_table); }

MaskReceiver CallTableMaskReceiver() { return reinterpret_cast<MaskReceiver>(SlotAt(BMPF_SLOT_MASK_RECEIVER)); }

MaskProvider CallTableMaskProvider() { return reinterpret_cast<MaskProvider>(SlotAt(BMPF_SLOT_MASK_PROVIDER)); }

}  // namespace bmpf
