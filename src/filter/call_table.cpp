#include "filter/call_table.h"

#include "kernel/kernel.h"

namespace bmpf {
namespace {

// Zero until the kernel first fills it. The module never writes a slot of its
// own choosing: it only publishes what the kernel filled.
KernelCallTable g_kernel_call_table;

}  // namespace

// The kernel fills a table on this call's stack, which is then published
// slot by slot with atomic stores: loads and saves on several threads each
// refill the table without a data race, and every slot holds what the
// kernel gave, as if it had written the module's table itself.
void FetchKernelCallTable() {
  KernelCallTable filled = {};
  KernelGetCallTable(&filled);
  void** from = reinterpret_cast<void**>(&filled);
  void** to = reinterpret_cast<void**>(&g_kernel_call_table);
  for (unsigned i = 0; i < BMPF_CALL_TABLE_SLOTS; ++i) __atomic_store_n(&to[i], from[i], __ATOMIC_RELEASE);
}

MaskReceiver CallTableMaskReceiver() { return __atomic_load_n(&g_kernel_call_table.maskReceiver, __ATOMIC_ACQUIRE); }

MaskProvider CallTableMaskProvider() { return __atomic_load_n(&g_kernel_call_table.maskProvider, __ATOMIC_ACQUIRE); }

}  // namespace bmpf
