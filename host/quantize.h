// Palette reduction for the save side.
#pragma once

#include <stdint.h>

#include "imgkernel_host.h"
#include "pixel_rows.h"

namespace imgk {

// A palette chosen for the image, each pixel its nearest entry.
constexpr HostReduction kUndithered = {HOST_DITHER_NONE, 0.f, 0, nullptr, 0};

// True when `how` names a known dither with its level (0 to 1) or matrix
// side (2, 4, 8), and a fixed palette of 1 to 256 entries if any.
bool ValidReduction(const HostReduction& how);

// Maps an image's rows to at most `colors` palette entries: exactly when
// the image has no more colours than that, otherwise through a quantizer,
// or onto the fixed palette `how` names; dithered as `how` says. Alpha is
// not looked at (palette entries of these files carry none). Reads the rows
// a few times, one at a time, and holds none of them beside the indices:
// one index per pixel, top row first, and `colors` entries of blue, green,
// red, 0 (unused entries black). False when it could not (a fixed palette
// of more entries than `colors`).
bool ReduceToPalette(const RgbaRows& rows, uint32_t colors, const HostReduction& how, uint8_t* indices,
                     uint8_t* entries);

// The same for a save, whose pixels of alpha 0 the mask provider hides:
// those are made black and take a black entry, since Windows draws an icon
// or cursor as (screen AND mask) XOR colour and only black leaves the screen
// under the mask as it was. When the shown colours do not fit beside black,
// black keeps an entry of its own and the shown pixels share the rest; at 2
// colours that is black and white for a grey picture, else black and the
// one colour that leaves the least error. A fixed palette without black
// gets it after its entries, and is refused when it has no room for it.
// Without hidden pixels this is ReduceToPalette.
bool ReduceShowingHiddenBlack(const RgbaRows& rows, uint32_t colors, const HostReduction& how, uint8_t* indices,
                              uint8_t* entries);

}  // namespace imgk
