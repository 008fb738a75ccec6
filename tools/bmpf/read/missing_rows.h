// Data a file promises but does not hold: a bitmap whose pixel rows, or an
// icon page whose colour rows or mask, end before the file does. The module
// loads such files with the missing rows blank; bmpf says so.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// "" when page `page` (from 1) of the bitmap, icon or cursor file holds all
// the rows its header promises; else the words saying how many are missing.
// Run-length data counts as ending early when the file ends before its
// end-of-bitmap mark and before it reached the last row.
std::string MissingRows(const std::string& path, int32_t page);

}  // namespace bmpf_tool
