// The fixed palettes bmpf knows by name, as entries of blue, green, red, 0.
#pragma once

#include <stdint.h>

#include <vector>

namespace bmpf_tool {

// The 16 colours of the Windows VGA palette, in the order of Windows' own
// 4-bit palette: black, the eight dark colours and silver, grey, then the
// bright ones, white last.
std::vector<uint8_t> Windows16Palette();

// The 216 colours of the web-safe cube: red, green and blue each 0, 51,
// 102, 153, 204 or 255, red changing slowest.
std::vector<uint8_t> WebPalette();

}  // namespace bmpf_tool
