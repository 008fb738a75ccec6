/*
 * Reads an SVG input whole into memory and has a child process measure or draw it. Loading with
 * both sides 0 measures first, so the document is read twice and two children run. Steps run only
 * while the error string is empty, which keeps the first failure unless the file is then found
 * changed.
 */
#include "read/svg_input.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "pixels/pixel_limit.h"
#include "read/svg_sandbox.h"

namespace bmpf_tool {
namespace {

// The whole document; "" or why it cannot be read.
std::string ReadDocument(const Input& input, std::vector<uint8_t>* out) {
  const uint64_t size = input.Bytes().Size();
  if (size > kMaxSvgBytes) {
    return "an SVG document of " + std::to_string(size) + " bytes; bmpf reads them up to " +
           std::to_string(kMaxSvgBytes) + " bytes";
  }
  out->resize(static_cast<size_t>(size));
  if (!input.Bytes().ReadAt(0, out->data(), out->size())) return "the SVG document could not be read whole";
  return "";
}

// A side in whole pixels, up to the largest an image may have.
uint32_t WholePixels(double side) { return side >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(ceil(side)); }

}  // namespace

std::string MeasureInputSvg(const Input& input, uint32_t* width, uint32_t* height) {
  std::vector<uint8_t> document;
  std::string error = ReadDocument(input, &document);
  SvgSize size;
  if (error.empty()) error = MeasureSvg(document, &size);
  // Negated so that a NaN side is refused too, before it reaches the cast in WholePixels.
  if (error.empty() && !(size.width > 0 && size.height > 0)) {
    error = "the SVG document gives no size (no width and height, no viewBox)";
  }
  if (!error.empty()) return error;
  *width = std::max<uint32_t>(1, WholePixels(size.width));
  *height = std::max<uint32_t>(1, WholePixels(size.height));
  return "";
}

std::string LoadInputSvg(const Input& input, uint32_t width, uint32_t height, RgbaImage* out) {
  std::string error;
  if (width == 0 && height == 0) error = MeasureInputSvg(input, &width, &height);
  if (error.empty()) error = CheckPixels(width, height);
  std::vector<uint8_t> document;
  if (error.empty()) error = ReadDocument(input, &document);
  if (error.empty()) error = RenderSvg(document, width, height, out);
  // Asked after a success as well: a drawing made from a file that changed meanwhile is refused.
  const std::string changed = input.CheckUnchanged();
  return changed.empty() ? error : changed;
}

void FitSvgSize(uint32_t ownWidth, uint32_t ownHeight, uint32_t side, uint32_t* width, uint32_t* height) {
  *width = *height = side;
  if (ownWidth == 0 || ownHeight == 0 || ownWidth == ownHeight) return;
  const uint32_t longer = std::max(ownWidth, ownHeight);
  const auto scaled = [&](uint32_t own) {
    // Rounds to nearest, in 64 bits: 300 x 200 at side 100 gives (200 * 100 + 150) / 300 = 67
    // beside 100. For 1000 x 1 the short side comes to 0, hence the floor of 1.
    return std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{own} * side + longer / 2) / longer));
  };
  *width = scaled(ownWidth);
  *height = scaled(ownHeight);
}

}  // namespace bmpf_tool
