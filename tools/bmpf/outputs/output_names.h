// Output names that agree with what is written in them.
#pragma once

#include <stdint.h>

#include <string>

#include "outputs/output_formats.h"

namespace bmpf_tool {

// "" when the extension of `path` names the kind of file written (`format`,
// a module format code, or 0 for PNG) or names no image format; else the
// words saying they disagree. .bmp, .dib and .rle name any bitmap, .ico and
// .cur either an icon or a cursor.
std::string CheckOutputName(const std::string& path, int32_t format);

}  // namespace bmpf_tool
