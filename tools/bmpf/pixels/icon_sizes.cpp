/*
 * Chooses which image an icon page is made from and fits that image into the square page.
 * PickSource needs sizes only, and FitSquare then works on the pixels of the loaded image.
 */
#include "pixels/icon_sizes.h"

#include <algorithm>

#include "pixels/resample.h"

namespace bmpf_tool {
namespace {

uint64_t Area(const ImageSize& image) { return static_cast<uint64_t>(image.width) * image.height; }

}  // namespace

// images.size() stands for "none found yet" in `best` and `scalable`. The loop runs on after a
// scalable image because a later exact match still wins, and ties keep the earlier image. From
// squares of 16, 48 and 64, side 32 picks 48 and side 128 picks 64. An empty list returns 0, which
// is no valid index.
size_t PickSource(const std::vector<ImageSize>& images, uint32_t side) {
  size_t best = images.size(), largest = 0, scalable = images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    const ImageSize& image = images[i];
    if (!image.scalable && image.width == side && image.height == side) return i;
    if (image.scalable) {
      if (scalable == images.size()) scalable = i;
      continue;
    }
    if (Area(image) > Area(images[largest])) largest = i;
    if (image.width >= side && image.height >= side && (best == images.size() || Area(image) < Area(images[best]))) {
      best = i;
    }
  }
  if (scalable != images.size()) return scalable;
  return best == images.size() ? largest : best;
}

std::string FitSquare(const RgbaImage& image, uint32_t side, RgbaImage* out) {
  if (image.width == side && image.height == side) {
    *out = image;
    return "";
  }
  // Both sides are scaled by side / longer, rounded to nearest: 100 x 30 for side 32 becomes 32 x
  // 10. A very thin image would round to 0, so at least 1 pixel is kept.
  const uint32_t longer = std::max(image.width, image.height);
  const uint32_t w =
      std::max<uint32_t>(1, static_cast<uint32_t>((static_cast<uint64_t>(image.width) * side + longer / 2) / longer));
  const uint32_t h =
      std::max<uint32_t>(1, static_cast<uint32_t>((static_cast<uint64_t>(image.height) * side + longer / 2) / longer));
  RgbaImage scaled;
  const std::string error = ResampleRgba(image, w, h, &scaled);
  if (!error.empty() || (w == side && h == side)) {
    *out = scaled;
    return error;
  }
  out->width = out->height = side;
  out->xDpi = image.xDpi;
  out->yDpi = image.yDpi;
  // Zero bytes are fully transparent, so whatever the copied rows leave uncovered is clear. An odd
  // spare pixel falls to the right or bottom.
  out->pixels.assign(static_cast<size_t>(side) * side * 4, 0);
  const uint32_t left = (side - w) / 2, top = (side - h) / 2;
  for (uint32_t y = 0; y < h; ++y) {
    std::copy_n(scaled.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * w * 4), w * 4,
                out->pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(top + y) * side + left) * 4));
  }
  return "";
}

}  // namespace bmpf_tool
