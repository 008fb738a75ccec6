// Measuring and drawing an SVG document in a child process, so that a
// hostile one cannot hang bmpf or take its memory: the child has a time
// limit (20 seconds; the environment's BMPF_SVG_TIME_LIMIT sets another)
// and, beyond what it maps at its start, 1 GiB of address space; it dies
// with bmpf, and is killed when the time is up. The document, the answer
// and the pixels pass through one memory file shared with it.
//
// bmpf itself runs the child as a fresh copy of its own program
// (UseSvgChildProgram), which starts in RunSvgChild: nothing of bmpf's
// threads is carried into it. Other programs of the library (tests, fuzz
// targets) fork a child that draws without a new program.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pixels/rgba_image.h"
#include "read/svg_document.h"

namespace bmpf_tool {

// The first argument that makes a program start as the child.
constexpr char kSvgChildArgument[] = "--svg-child";

// Children run `program` (bmpf's own, /proc/self/exe) from now on.
void UseSvgChildProgram(const std::string& program);

// The child's whole work, for a program started with kSvgChildArgument:
// exits 0 with its answer given, or returns 2 when it was started wrongly.
int RunSvgChild(int argc, char** argv);

// The seconds a child may take: BMPF_SVG_TIME_LIMIT when it is a number
// from 1 to 86400, else 20.
uint32_t SvgTimeLimit();

// The document's own size (MeasureSvgDocument, in a child); "" or why not.
std::string MeasureSvg(const std::vector<uint8_t>& document, SvgSize* size);

// The document drawn fitted into width x height (DrawSvgDocument, in a
// child), as straight (not premultiplied) RGBA. The caller has checked the
// size against the pixel limit. "" or why not.
std::string RenderSvg(const std::vector<uint8_t>& document, uint32_t width, uint32_t height, RgbaImage* out);

}  // namespace bmpf_tool
