// The tool's one reader of the 14-byte bitmap file header ("BM"), and of
// the OS/2 bitmap array header ("BA") in front of a first bitmap's.
#pragma once

#include <stdint.h>

#include "read/byte_source.h"

namespace bmpf_tool {

struct FileHeader {
  bool array = false;        // an OS/2 bitmap array: its first bitmap's headers follow
  uint64_t infoAt = 0;       // where the information header begins
  uint32_t totalSize = 0;    // as stored
  uint32_t pixelOffset = 0;  // as stored, from the start of the file
};

// Reads the header(s) at the start of the file; false unless they are a
// bitmap's, or a bitmap array's followed by a bitmap's.
bool ReadFileHeader(const ByteSource& file, FileHeader* out);

}  // namespace bmpf_tool
