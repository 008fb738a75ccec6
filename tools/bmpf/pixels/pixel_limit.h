// The largest image the tool builds or draws, like a decompression-bomb
// limit: a header may claim any size, so every image is checked against
// this from its dimensions before anything is allocated for it.
#pragma once

#include <stdint.h>

#include <string>

namespace bmpf_tool {

constexpr uint64_t kDefaultPixelLimit = uint64_t{1} << 27;

// --max-pixels N: N pixels at most; 0 lifts the limit.
void SetPixelLimit(uint64_t limit);
uint64_t PixelLimit();

// "" when an image of width x height may be built, else the one line that
// says it is over the limit. Even without a limit, an image whose RGBA form
// cannot be addressed in this process is refused.
std::string CheckPixels(uint64_t width, uint64_t height);

// The limit alone, for an image converted a band at a time and never held
// (its file holds every row): "" or the same line as CheckPixels.
std::string CheckPixelLimit(uint64_t width, uint64_t height);

}  // namespace bmpf_tool
