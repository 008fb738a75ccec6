/*
 * Encodes RGBA pixels to a file through libspng. Each step runs only while rc is zero, so the
 * first failure is the one reported, and a failed write removes its file.
 */
#include "png_write.h"

#include <spng.h>
#include <stdio.h>

namespace bmpf_tool {
namespace {

// The inverse of the reader's conversion, rounded to nearest: 96 gives 960127 / 254, stored as
// 3780, which reads back as 96.
uint32_t PixelsPerMetre(int32_t dpi) { return static_cast<uint32_t>((static_cast<uint64_t>(dpi) * 10000 + 127) / 254); }

}  // namespace

std::string WritePngRgba(const std::string& path, const RgbaImage& image) {
  const uint32_t width = image.width, height = image.height;
  // Refused before fopen, which would empty an existing file of that name.
  if (width == 0 || height == 0) return "PNG cannot hold an image of no pixels";
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return "cannot create the file";
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  std::string error;
  if (!ctx) {
    error = "out of memory";
  } else {
    spng_ihdr ihdr = {};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int rc = spng_set_png_file(ctx, out);
    if (rc == 0) rc = spng_set_ihdr(ctx, &ihdr);
    if (rc == 0 && image.xDpi > 0 && image.yDpi > 0) {
      spng_phys phys = {PixelsPerMetre(image.xDpi), PixelsPerMetre(image.yDpi), 1};  // unit 1: metre
      rc = spng_set_phys(ctx, &phys);
    }
    if (rc == 0) {
      const size_t bytes = static_cast<size_t>(width) * height * 4;
      // SPNG_FMT_PNG takes the pixels in the header's own format, here 8-bit RGBA, so they need no
      // conversion.
      rc = spng_encode_image(ctx, image.pixels.data(), bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if (rc != 0) error = spng_strerror(rc);
    spng_ctx_free(ctx);
  }
  // Buffered bytes may reach the disk only at fclose, so its result counts too, but an earlier
  // error is kept.
  if (fclose(out) != 0 && error.empty()) error = "write failed (disk full?)";
  if (!error.empty()) remove(path.c_str());
  return error;
}

}  // namespace bmpf_tool
