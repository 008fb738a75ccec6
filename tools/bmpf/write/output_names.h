// Output names that agree with what is written in them.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

// "" when the extension of `path` names the kind of file written (`format`,
// a module format code, or 0 for PNG) or names no image format; else the
// words saying they disagree. .bmp, .dib and .rle name any bitmap, .ico and
// .cur either an icon or a cursor.
std::string CheckOutputName(const std::string& path, int32_t format);

// The extension bmpf gives a file it names itself in `format` (0: PNG):
// ".png", ".bmp" for every bitmap, ".ico", ".cur".
const char* FormatExtension(int32_t format);

}  // namespace bmpf_tool
