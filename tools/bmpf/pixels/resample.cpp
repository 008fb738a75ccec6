#include "pixels/resample.h"

// The library is Debian's stb_image_resize, built into this one file
// (static, so that nothing else sees its functions) with SSE2 arithmetic:
// i386 code otherwise does its floating point on the x87 unit, at almost
// twice the time.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <vector>

namespace bmpf_tool {
namespace {

// A source more than this many times the size asked (in one direction) is
// first averaged in boxes down to about kBoxTarget times that size: the
// filter's time and memory then follow the output, not the source (a
// 6 x 16777210 image to 16 x 16 took the filter a quarter of a minute and
// most of a gigabyte; the box pass takes one read of the pixels).
constexpr uint32_t kBoxFrom = 8, kBoxTarget = 4;

uint32_t BoxFactor(uint32_t from, uint32_t to) { return from > kBoxFrom * to ? from / (kBoxTarget * to) : 1; }

// Averages fx x fy blocks (fewer at the right and bottom edges), colour
// weighted by alpha as the filter weighs it.
RgbaImage BoxShrink(const RgbaImage& in, uint32_t fx, uint32_t fy) {
  RgbaImage out;
  out.width = (in.width + fx - 1) / fx;
  out.height = (in.height + fy - 1) / fy;
  out.xDpi = in.xDpi;
  out.yDpi = in.yDpi;
  out.pixels.assign(size_t{out.width} * out.height * 4, 0);
  std::vector<uint64_t> sums(size_t{out.width} * 4);  // red, green, blue times alpha; alpha
  for (uint32_t oy = 0; oy < out.height; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    const uint32_t top = oy * fy, rows = std::min(fy, in.height - top);
    for (uint32_t y = top; y < top + rows; ++y) {
      const uint8_t* p = in.pixels.data() + size_t{y} * in.width * 4;
      for (uint32_t x = 0; x < in.width; ++x, p += 4) {
        uint64_t* s = &sums[size_t{x / fx} * 4];
        s[0] += uint64_t{p[0]} * p[3];
        s[1] += uint64_t{p[1]} * p[3];
        s[2] += uint64_t{p[2]} * p[3];
        s[3] += p[3];
      }
    }
    uint8_t* o = out.pixels.data() + size_t{oy} * out.width * 4;
    for (uint32_t ox = 0; ox < out.width; ++ox, o += 4) {
      const uint64_t* s = &sums[size_t{ox} * 4];
      const uint64_t count = uint64_t{std::min(fx, in.width - ox * fx)} * rows;
      for (int c = 0; c < 3 && s[3] > 0; ++c) o[c] = static_cast<uint8_t>((s[c] + s[3] / 2) / s[3]);
      o[3] = static_cast<uint8_t>((s[3] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace

std::string ResampleRgba(const RgbaImage& source, uint32_t width, uint32_t height, RgbaImage* out) {
  const uint32_t fx = BoxFactor(source.width, width), fy = BoxFactor(source.height, height);
  RgbaImage shrunk;
  if (fx > 1 || fy > 1) shrunk = BoxShrink(source, fx, fy);
  const RgbaImage& image = fx > 1 || fy > 1 ? shrunk : source;
  out->width = width;
  out->height = height;
  out->xDpi = image.xDpi;
  out->yDpi = image.yDpi;
  out->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  const bool enlarging = width > image.width || height > image.height;
  const stbir_filter filter = enlarging ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_MITCHELL;
  // Without STBIR_FLAG_ALPHA_PREMULTIPLIED the library weighs every colour
  // by its alpha before filtering and divides it out afterwards.
  // The box pass's last column and row may average fewer source pixels
  // than the others: the filter reads the shrunk image only as far as the
  // source reaches, so that the picture keeps its place to a fraction of a
  // pixel.
  const float right = static_cast<float>(source.width) / (static_cast<float>(fx) * static_cast<float>(image.width));
  const float bottom = static_cast<float>(source.height) / (static_cast<float>(fy) * static_cast<float>(image.height));
  const int ok = stbir_resize_region(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                                     0, out->pixels.data(), static_cast<int>(width), static_cast<int>(height), 0,
                                     STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, filter,
                                     STBIR_COLORSPACE_LINEAR, nullptr, 0, 0, right, bottom);
  return ok ? "" : "out of memory while resampling";
}

}  // namespace bmpf_tool
