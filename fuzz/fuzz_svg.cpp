// SVG documents on any bytes: the recogniser of SVG text, then librsvg's
// reading and drawing as bmpf drives them, in this process so that the
// fuzzer sees what librsvg does. A document is drawn at 1 to 64 pixels a
// side (from the last input byte) into a buffer with a guard behind it:
// the drawing stays inside its pixels and its size is finite.
#include <math.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "read/svg_document.h"

// Memory the libraries under librsvg keep or lose on their own: fontconfig's
// font cache, held for the process, and entity values libxml2 drops when it
// refuses a document type. Neither grows with bmpf's calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:xmlParseEntityValue\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  if (!LooksLikeSvg(data, size)) return 0;
  SvgSize own;
  if (!MeasureSvgDocument(data, size, &own).empty()) return 0;
  Require(isfinite(own.width) && isfinite(own.height) && own.width >= 0 && own.height >= 0, "a finite size");
  const uint32_t side = 1 + (size ? data[size - 1] % 64 : 0);
  constexpr size_t kGuard = 64;
  const size_t bytes = size_t{side} * side * 4;
  std::vector<uint8_t> pixels(bytes + kGuard, 0xA5);
  memset(pixels.data(), 0, bytes);
  DrawSvgDocument(data, size, side, side, pixels.data());
  for (size_t i = bytes; i < pixels.size(); ++i) Require(pixels[i] == 0xA5, "drawing stays inside its pixels");
  return 0;
}
