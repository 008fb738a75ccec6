// One stored row of any depth the stand-in holds as RGBA: the one place that
// says what a pixel of each depth looks like.
#pragma once

#include <stdint.h>

namespace imgk {

// Converts one stored row of `width` pixels at `depth` bits to RGBA: palette
// depths through `palette` (`entries` entries of blue, green, red, reserved;
// indices past them are black), 16 bits as 5-5-5, 24 and 32 bits as blue,
// green, red. Alpha is opaque, except that a mask row (an icon's or
// cursor's, or null) makes its set bits transparent; at 32 bits with a mask
// the fourth byte is the alpha and wins. False for a depth it does not know.
bool StoredRowToRgba(const uint8_t* src, uint32_t width, int32_t depth, const uint8_t* palette, int32_t entries,
                     const uint8_t* maskRow, uint8_t* rgba);

}  // namespace imgk
