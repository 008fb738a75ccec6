// The tool's own reading of an icon or cursor directory, so that it can tell
// which pages are stored as PNG streams (which the module does not load).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

struct IconEntry {
  uint32_t width = 0, height = 0;  // from the directory; 0 there means 256
  uint32_t bytes = 0, offset = 0;
  bool png = false;                // the image is a PNG stream
  uint32_t pngWidth = 0, pngHeight = 0;
  uint32_t pngBitsPerPixel = 0;    // bit depth times channels
};

struct IconDirectory {
  uint32_t type = 0;  // 1 icon, 2 cursor; 0 when the file is neither
  std::vector<IconEntry> entries;
};

// The directory of an icon or cursor file; no entries when it is not one.
IconDirectory ReadIconDirectory(const std::string& path);

}  // namespace bmpf_tool
