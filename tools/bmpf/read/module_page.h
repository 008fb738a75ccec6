// Asking the module about one page of an open file, without loading it.
#pragma once

#include <stdint.h>

#include "bmpfilter.h"

namespace bmpf_tool {

// The module's answer (fltInfo) for page `page` of the open file `handle`,
// with what it says of the page in *info.
int32_t DescribePage(int32_t handle, int32_t page, FileInfoRecord* info);

}  // namespace bmpf_tool
