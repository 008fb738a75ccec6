// The reduction to a palette an output gets: what --dither and --palette
// ask, the fixed palette's entries once read, and the dither each kind of
// output gets when none is asked for.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "imgkernel_host.h"
#include "pixels/palette_options.h"
#include "report/error.h"
#include "report/switches.h"

namespace bmpf_tool {

struct Reduction {
  DitherChoice dither;
  PaletteChoice palette;
  std::vector<uint8_t> entries;  // a fixed palette's, blue, green, red, 0, once LoadPalette read them

  bool Fixed() const { return palette.kind != PaletteKind::kForImage; }
};

// Icon and cursor pages of this side and below get no dither by default.
constexpr uint32_t kLargestUnditheredPage = 32;

// Fills in the fixed palette's entries (a named palette, or the file's);
// the error about the file, if any. The file is read as `switches` say.
Error LoadPalette(const Switches& switches, Reduction* reduction);

// The smallest depth that holds the fixed palette: 1, 4 or 8 (4 or 8 for
// RLE); 0 without a fixed palette.
int32_t PaletteDepth(const Reduction& reduction, int32_t format);

// "" when a page or bitmap of `depth` bits can take the fixed palette (or
// there is none), else the refusal in words.
std::string CheckPaletteDepth(const Reduction& reduction, int32_t depth);

// "" when an icon or cursor page of `depth` bits with transparent pixels
// (`hidden`) can take the fixed palette (or there is none): those pixels
// need a black entry, which is added after the palette's own when it has
// none and there is room. Else the refusal in words.
std::string CheckBlackForHidden(const Reduction& reduction, int32_t depth, bool hidden);

// The dither asked for, else the one the output gets: none for RLE, whose
// runs a dither breaks up, and for icon and cursor pages of 32 pixels and
// below, where each pixel is seen; Floyd-Steinberg at full level for the
// rest (bitmaps and larger pages, photographs mostly), where it hides the
// bands a palette leaves in gradients.
DitherChoice DitherFor(const Reduction& reduction, int32_t format, uint32_t side);

// The stand-in's form of the reduction for an output in `format` whose
// larger side is `side`; it points into `reduction`'s entries.
HostReduction ToHostReduction(const Reduction& reduction, int32_t format, uint32_t side);

}  // namespace bmpf_tool
