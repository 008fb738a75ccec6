// The page of an input that --page largest converts.
#pragma once

#include <stdint.h>

#include "read/input_image.h"
#include "report/error.h"
#include "report/switches.h"

namespace bmpf_tool {

// The page of most pixels, the deepest of those, the first of those, of
// `input`, in *page, and its count of pages in *pages. A page whose header
// cannot be read is passed over with a warning (unless `switches` say
// quiet), so that the largest page that can be read is converted; the
// error when no page can be.
Error LargestPage(const Input& input, const Switches& switches, int32_t* page, int32_t* pages);

}  // namespace bmpf_tool
