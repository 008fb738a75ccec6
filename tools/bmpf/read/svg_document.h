// SVG documents through librsvg, in this process: recognising one, reading
// its size and drawing it. librsvg gets the bytes with no base file, so it
// loads no other file and no URL a document names; its own limits on
// elements and references stay on. The tool draws through svg_sandbox.h,
// which runs these in a child process under a time and memory limit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace bmpf_tool {

// The largest SVG document bmpf reads, in bytes.
constexpr uint64_t kMaxSvgBytes = uint64_t{64} << 20;

// True when the bytes open as an SVG document does: after a byte-order
// mark, an XML declaration, comments and a document type, the <svg element.
bool LooksLikeSvg(const uint8_t* bytes, size_t size);

// The size a document gives itself, in pixels at 96 dots per inch: its
// width and height, else its viewBox. Both 0 when it gives none.
struct SvgSize {
  double width = 0, height = 0;
};

// Parses the document and reads its size; "" or why librsvg refused it.
std::string MeasureSvgDocument(const uint8_t* bytes, size_t size, SvgSize* out);

// Parses the document and draws it fitted into width x height (its aspect
// kept, centred, as its preserveAspectRatio says) onto `pixels`, which hold
// width x height premultiplied 32-bit pixels as cairo lays them out (one
// native-endian word a pixel: alpha, red, green, blue from the top byte),
// cleared beforehand. "" or why it failed.
std::string DrawSvgDocument(const uint8_t* bytes, size_t size, uint32_t width, uint32_t height, uint8_t* pixels);

}  // namespace bmpf_tool
