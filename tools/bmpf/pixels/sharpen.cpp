/*
 * Sharpens in place. The pixels are premultiplied into doubles, blurred along rows and then
 * columns, and pushed away from the blur by the amount; colours are then divided by the new alpha.
 * Bytes are rounded only at the end, so the passes add no rounding steps of their own.
 */
#include "pixels/sharpen.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace bmpf_tool {
namespace {

// The blur's width: about one pixel, the detail a downscale softens.
constexpr double kSharpenSigma = 0.8;
constexpr int kRadius = 2;

// The normalised weights of the blur, from -kRadius to kRadius.
std::vector<double> Weights() {
  std::vector<double> w(2 * kRadius + 1);
  double sum = 0;
  for (int i = -kRadius; i <= kRadius; ++i)
    sum += w[static_cast<size_t>(i + kRadius)] = exp(-i * i / (2 * kSharpenSigma * kSharpenSigma));
  // With weights that total 1, a flat area blurs to itself and sharpening leaves it unchanged.
  for (double& v : w) v /= sum;
  return w;
}

// One pass of the blur along rows (step 4) or columns (step 4 * width),
// the edges clamped.
void BlurPass(const std::vector<double>& in, uint32_t width, uint32_t height, bool alongRows,
              const std::vector<double>& weights, std::vector<double>* out) {
  // This clears the output before the input is read, so the two must be different vectors.
  out->assign(in.size(), 0);
  const int64_t along = alongRows ? width : height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const int64_t at = alongRows ? x : y;
      double* o = &(*out)[(size_t{y} * width + x) * 4];
      for (int k = -kRadius; k <= kRadius; ++k) {
        // Signed arithmetic lets at + k fall below zero before clamping: at column 0, offsets -2
        // and -1 both read column 0 again.
        const int64_t p = std::min<int64_t>(std::max<int64_t>(at + k, 0), along - 1);
        const size_t from = alongRows ? size_t{y} * width + static_cast<size_t>(p) : static_cast<size_t>(p) * width + x;
        const double w = weights[static_cast<size_t>(k + kRadius)];
        for (int c = 0; c < 4; ++c) o[c] += w * in[from * 4 + static_cast<size_t>(c)];
      }
    }
  }
}

}  // namespace

void SharpenRgba(RgbaImage* image, double amount) {
  if (amount <= 0 || image->width == 0 || image->height == 0) return;
  const size_t n = size_t{image->width} * image->height;
  std::vector<double> premultiplied(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &image->pixels[i * 4];
    const double a = p[3] / 255.0;
    for (int c = 0; c < 3; ++c) premultiplied[i * 4 + static_cast<size_t>(c)] = p[c] * a;
    // Alpha stays on the 0 to 255 scale, so no premultiplied colour exceeds it: 200 at alpha 128
    // becomes about 100.4.
    premultiplied[i * 4 + 3] = p[3];
  }
  const std::vector<double> weights = Weights();
  std::vector<double> across, blurred;
  BlurPass(premultiplied, image->width, image->height, true, weights, &across);
  BlurPass(across, image->width, image->height, false, weights, &blurred);
  for (size_t i = 0; i < n; ++i) {
    const double* s = &premultiplied[i * 4];
    const double* b = &blurred[i * 4];
    // An alpha of 200 with a blur of 180 and amount 0.4 becomes 208.
    const double a = std::min(255.0, std::max(0.0, s[3] + amount * (s[3] - b[3])));
    uint8_t* p = &image->pixels[i * 4];
    p[3] = static_cast<uint8_t>(lround(a));
    for (int c = 0; c < 3; ++c) {
      // Capping the colour at the unrounded alpha keeps the division below from going past 255.
      const double v = std::min(a, std::max(0.0, s[c] + amount * (s[c] - b[c])));
      // An alpha of exactly zero also rounds to zero, so this test keeps the division from having
      // a zero divisor.
      p[c] = p[3] == 0 ? 0 : static_cast<uint8_t>(std::min(255L, lround(v * 255.0 / a)));
    }
  }
}

}  // namespace bmpf_tool
