// The page count of a file the module reads.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// Pages of an icon or cursor file (1 for any other file the module reads),
// or 0 with the reason in *why.
int32_t CountPages(const std::string& path, std::string* why);

}  // namespace bmpf_tool
