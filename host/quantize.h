// Palette reduction for the save side.
#pragma once

#include <stdint.h>

#include "pixel_rows.h"

namespace imgk {

// Maps an image's rows to at most `colors` palette entries: exactly when
// the image has no more colours than that, otherwise through a quantizer.
// Alpha is not looked at (palette entries of these files carry none). Reads
// the rows a few times, one at a time, and holds none of them beside the
// indices: one index per pixel, top row first, and `colors` entries of blue,
// green, red, 0 (unused entries black). False when it could not.
bool ReduceToPalette(const RgbaRows& rows, uint32_t colors, uint8_t* indices, uint8_t* entries);

// The same for a save, whose pixels of alpha 0 the mask provider hides:
// those are made black and take a black entry, since Windows draws an icon
// or cursor as (screen AND mask) XOR colour and only black leaves the screen
// under the mask as it was. When the shown colours do not fit beside black,
// black keeps an entry of its own and the shown pixels share the rest; at 2
// colours that is black and white for a grey picture, else black and the
// one colour that leaves the least error. Without hidden pixels this is
// ReduceToPalette.
bool ReduceShowingHiddenBlack(const RgbaRows& rows, uint32_t colors, uint8_t* indices, uint8_t* entries);

}  // namespace imgk
