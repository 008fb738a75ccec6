#include "png_read.h"

#include <spng.h>
#include <stdio.h>

namespace bmpf_tool {
namespace {

// Largest PNG the tool reads: the RGBA copy must fit in memory.
constexpr uint32_t kMaxSide = 32768;
constexpr size_t kMaxRgbaBytes = size_t{1} << 30;

}  // namespace

bool LooksLikePng(const std::string& path) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  unsigned char head[8] = {};
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return false;
  const size_t got = fread(head, 1, sizeof head, in);
  fclose(in);
  for (size_t i = 0; i < sizeof head; ++i) {
    if (got != sizeof head || head[i] != kSignature[i]) return false;
  }
  return true;
}

std::string ReadPngRgba(const std::string& path, RgbaImage* image) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return "cannot open the file";
  spng_ctx* ctx = spng_ctx_new(0);
  std::string error;
  if (!ctx) {
    error = "out of memory";
  } else {
    spng_set_image_limits(ctx, kMaxSide, kMaxSide);
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_ihdr ihdr = {};
    size_t bytes = 0;
    int rc = spng_set_png_file(ctx, in);
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes);
    if (rc == 0 && bytes > kMaxRgbaBytes) {
      error = "the image is too large";
    } else if (rc == 0) {
      image->width = ihdr.width;
      image->height = ihdr.height;
      image->pixels.assign(bytes, 0);
      rc = spng_decode_image(ctx, image->pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    }
    if (rc != 0) error = std::string("not a readable PNG: ") + spng_strerror(rc);
    spng_ctx_free(ctx);
  }
  fclose(in);
  return error;
}

}  // namespace bmpf_tool
