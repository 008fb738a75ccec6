// The words of --dither and --palette, and what they ask of a reduction to
// a palette.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace bmpf_tool {

// How colours a palette does not hold are mapped. kByOutput: as the output
// is best served (save/reduction.h says how).
enum class DitherKind { kByOutput, kNone, kFs, kOrdered };

struct DitherChoice {
  DitherKind kind = DitherKind::kByOutput;
  float level = 1.0f;        // kFs: how much of each pixel's error is spread, 0 to 1
  uint32_t orderedSize = 8;  // kOrdered: the Bayer matrix's side, 2, 4 or 8
};

// The palette a reduction maps onto: one chosen for the image, or a fixed one.
enum class PaletteKind { kForImage, kWindows16, kWeb, kFile };

struct PaletteChoice {
  PaletteKind kind = PaletteKind::kForImage;
  std::string file;  // kFile: the image whose palette it is
};

// Reads --dither's value: none, fs, fs=LEVEL (0 to 1), ordered or
// ordered=N (2, 4 or 8). "" on success, else what is wrong.
std::string ParseDither(const std::string& word, DitherChoice* out);

// Reads --palette's value: windows16, web, or else the name of an image
// file (./web names a file called web). "" on success, else what is wrong.
std::string ParsePalette(const std::string& word, PaletteChoice* out);

}  // namespace bmpf_tool
