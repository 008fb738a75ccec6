/*
 * Decodes PNG data to RGBA through libspng. The file and memory readers each make a context,
 * attach their source and hand it to the shared Decode, then free the context whether or not that
 * worked. The signature tests stand apart and need no context.
 */
#include "png_read.h"

#include <spng.h>
#include <stdio.h>
#include <string.h>

namespace bmpf_tool {
namespace {

// Largest PNG the tool reads: the RGBA copy must fit in memory.
constexpr uint32_t kMaxSide = 32768;
// The side limit alone would admit 4 GiB of RGBA; this stops at the equivalent of 16384 x 16384.
constexpr size_t kMaxRgbaBytes = size_t{1} << 30;

// Decodes what the context was given as 8-bit RGBA.
std::string Decode(spng_ctx* ctx, RgbaImage* image) {
  // The limits and checksum rule must be set before the header is read, as that is where parsing
  // starts.
  spng_set_image_limits(ctx, kMaxSide, kMaxSide);
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_ihdr ihdr = {};
  size_t bytes = 0;
  int rc = spng_get_ihdr(ctx, &ihdr);
  if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes);
  if (rc == 0 && bytes > kMaxRgbaBytes) return "the image is too large";
  if (rc == 0) {
    image->width = ihdr.width;
    image->height = ihdr.height;
    // A decode that fails after this leaves the image sized but not fully filled, so callers must
    // go by the returned text.
    image->pixels.assign(bytes, 0);
    rc = spng_decode_image(ctx, image->pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  spng_phys phys = {};
  // The result of this lookup is kept out of rc, so a PNG without a resolution still succeeds and
  // leaves the DPI fields untouched.
  if (rc == 0 && spng_get_phys(ctx, &phys) == 0 && phys.unit_specifier == 1) {  // pixels per metre
    // An inch is 0.0254 metres, and 5000 rounds to nearest: 3780 per metre gives 965120 / 10000,
    // stored as 96.
    image->xDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_x) * 254 + 5000) / 10000);
    image->yDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_y) * 254 + 5000) / 10000);
  }
  return rc == 0 ? "" : std::string("not a readable PNG: ") + spng_strerror(rc);
}

}  // namespace

bool HasPngSignature(const uint8_t* bytes, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= sizeof kSignature && memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool LooksLikePng(const std::string& path) {
  uint8_t head[8] = {};
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return false;
  const size_t got = fread(head, 1, sizeof head, in);
  fclose(in);
  // A file shorter than eight bytes gives a smaller count, which the size test turns into false.
  return HasPngSignature(head, got);
}

std::string ReadPngRgba(const std::string& path, RgbaImage* image) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return "cannot open the file";
  spng_ctx* ctx = spng_ctx_new(0);
  std::string error = "out of memory";
  if (ctx) {
    error = spng_set_png_file(ctx, in) == 0 ? Decode(ctx, image) : "not a readable PNG";
    // The context reads through the open file, so it is freed before the file is closed.
    spng_ctx_free(ctx);
  }
  fclose(in);
  return error;
}

std::string DecodePngRgba(const uint8_t* bytes, size_t size, RgbaImage* image) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) return "out of memory";
  const std::string error = spng_set_png_buffer(ctx, bytes, size) == 0 ? Decode(ctx, image) : "not a readable PNG";
  spng_ctx_free(ctx);
  return error;
}

}  // namespace bmpf_tool
