// The module's codes in words: formats, results, depths, compressions.
#pragma once

#include <stdint.h>

#include <string>

#include "bmpfilter.h"

namespace bmpf_tool {

// "Windows bitmap", "OS/2 1.x bitmap", ... for a format code.
const char* FormatName(int32_t format);

// What a result code of the module means, in words.
std::string ResultText(int32_t result);

// A depth as words: "1 bit", "8 bits".
std::string DepthText(int64_t bitsPerPixel);

// The compression of a described file: "none", "RLE8", "RLE4" or "run length".
std::string CompressionText(const FileInfoRecord& info);

}  // namespace bmpf_tool
