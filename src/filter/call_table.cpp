#include "filter/call_table.h"

#include "kernel/kernel.h"
#include "kernel/module_lock.h"

namespace bmpf {
namespace {

// Zero until the kernel first fills it; the module never writes a slot.
KernelCallTable g_kernel_call_table;

}  // namespace

// Loads and saves on several threads each refill the table; the lock keeps a
// refill from overlapping another refill or a slot being read.
void FetchKernelCallTable() {
  ModuleLock lock;
  KernelGetCallTable(&g_kernel_call_table);
}

MaskReceiver CallTableMaskReceiver() {
  ModuleLock lock;
  return g_kernel_call_table.maskReceiver;
}

MaskProvider CallTableMaskProvider() {
  ModuleLock lock;
  return g_kernel_call_table.maskProvider;
}

}  // namespace bmpf
