// Measuring and drawing an SVG document in a child process, so that a
// hostile one cannot hang bmpf or take its memory: the child has a time
// limit (20 seconds; the environment's BMPF_SVG_TIME_LIMIT sets another)
// and, beyond what bmpf already maps, 1 GiB of address space; it hands
// back its pixels through memory shared with bmpf and is killed when the
// time is up.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"
#include "read/svg_document.h"

namespace bmpf_tool {

// The seconds a child may take: BMPF_SVG_TIME_LIMIT when it is a number
// from 1, else 20.
uint32_t SvgTimeLimit();

// The document's own size (MeasureSvgDocument, in a child); "" or why not.
std::string MeasureSvg(const std::vector<uint8_t>& document, SvgSize* size);

// The document drawn fitted into width x height (DrawSvgDocument, in a
// child), as straight (not premultiplied) RGBA. The caller has checked the
// size against the pixel limit. "" or why not.
std::string RenderSvg(const std::vector<uint8_t>& document, uint32_t width, uint32_t height, RgbaImage* out);

}  // namespace bmpf_tool
