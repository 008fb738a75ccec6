// An SVG input: read whole from its open file, measured and drawn at the
// size asked for through the child processes of svg_sandbox.h.
#pragma once

#include <stdint.h>

#include <string>

#include "pixels/rgba_image.h"
#include "read/input_image.h"
#include "read/svg_document.h"

namespace bmpf_tool {

// The size the document gives itself, in whole pixels (rounded up); "" or
// why it cannot be read or gives no size.
std::string MeasureInputSvg(const Input& input, uint32_t* width, uint32_t* height);

// The document drawn fitted into width x height, or at its own size when
// both are 0. The size is checked against the pixel limit first, and the
// open file afterwards. "" or why not.
std::string LoadInputSvg(const Input& input, uint32_t width, uint32_t height, RgbaImage* out);

// The size a document of its own size own_w x own_h (0 x 0: none) is drawn
// at for --size: `side` for its longer side, the other in proportion.
void FitSvgSize(uint32_t ownWidth, uint32_t ownHeight, uint32_t side, uint32_t* width, uint32_t* height);

}  // namespace bmpf_tool
