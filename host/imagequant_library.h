// libimagequant, opened on the first palette reduction that needs it, so
// that a process that never reduces one does not load it, nor the OpenMP
// runtime it brings, when it starts.
#pragma once

#include <libimagequant.h>

namespace imgk {

// The library's functions that the quantizer calls.
struct Imagequant {
  decltype(&liq_attr_create) attrCreate;
  decltype(&liq_attr_destroy) attrDestroy;
  decltype(&liq_set_speed) setSpeed;
  decltype(&liq_set_max_colors) setMaxColors;
  decltype(&liq_image_create_custom) imageCreateCustom;
  decltype(&liq_image_destroy) imageDestroy;
  decltype(&liq_image_quantize) imageQuantize;
  decltype(&liq_get_palette) getPalette;
  decltype(&liq_set_dithering_level) setDitheringLevel;
  decltype(&liq_write_remapped_image) writeRemappedImage;
  decltype(&liq_result_destroy) resultDestroy;
};

// The library's functions, or null when it cannot be opened (then every
// call answers null again).
const Imagequant* OpenImagequant();

}  // namespace imgk
