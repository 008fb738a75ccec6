// The module-wide table of kernel operations, refilled by the kernel before
// every file load and every save.
#pragma once

#include "bmpfilter.h"

namespace bmpf {

// Has the kernel fill the call table.
void FetchKernelCallTable();

// The maskReceiver slot (byte 8), or null.
MaskReceiver CallTableMaskReceiver();

// The maskProvider slot (byte 68), or null.
MaskProvider CallTableMaskProvider();

}  // namespace bmpf
