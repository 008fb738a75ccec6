// A palette read from an image, for --palette FILE.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "report/switches.h"

namespace bmpf_tool {

// The palette of the image `name` (its first page) as entries of blue,
// green, red, 0: a PNG's own palette (PLTE), a palette bitmap's palette, or
// else the distinct colours of its shown pixels in the order they first
// appear, when there are at most 256. "" on success, else what is wrong
// (and no entries). The image is loaded as `switches` say.
std::string ReadPaletteFile(const std::string& name, const Switches& switches, std::vector<uint8_t>* entries);

}  // namespace bmpf_tool
