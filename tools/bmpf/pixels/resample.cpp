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

namespace bmpf_tool {

std::string ResampleRgba(const RgbaImage& image, uint32_t width, uint32_t height, RgbaImage* out) {
  out->width = width;
  out->height = height;
  out->xDpi = image.xDpi;
  out->yDpi = image.yDpi;
  out->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  const bool enlarging = width > image.width || height > image.height;
  const stbir_filter filter = enlarging ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_MITCHELL;
  // Without STBIR_FLAG_ALPHA_PREMULTIPLIED the library weighs every colour
  // by its alpha before filtering and divides it out afterwards.
  const int ok =
      stbir_resize_uint8_generic(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0,
                                 out->pixels.data(), static_cast<int>(width), static_cast<int>(height), 0, 4, 3, 0,
                                 STBIR_EDGE_CLAMP, filter, STBIR_COLORSPACE_LINEAR, nullptr);
  return ok ? "" : "out of memory while resampling";
}

}  // namespace bmpf_tool
