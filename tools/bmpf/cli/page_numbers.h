// Page numbers as users give them: counted from 1, checked by the tool
// before anything is read or written.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// "" when page `page` exists among `count` pages (with `appending`, page
// count + 1 too); else the words saying it does not.
std::string CheckPage(int32_t page, int32_t count, bool appending);

}  // namespace bmpf_tool
