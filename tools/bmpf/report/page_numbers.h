// Page numbers as users give them: counted from 1, checked by the tool
// before anything is read or written.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// "" when page `page` exists among `count` pages (with `appending`, page
// count + 1 too); else the words saying it does not.
std::string CheckPage(int32_t page, int32_t count, bool appending);

// Words about page `page` of a file of `count` pages: "page N: words" in a
// file of many, the words alone in a file of one.
std::string AboutPage(int32_t page, int32_t count, const std::string& words);

}  // namespace bmpf_tool
