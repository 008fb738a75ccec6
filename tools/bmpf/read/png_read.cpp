#include "read/png_read.h"

#include <spng.h>
#include <stdio.h>
#include <string.h>

namespace bmpf_tool {
namespace {

// Largest PNG the tool reads: the RGBA copy must fit in memory.
constexpr uint32_t kMaxSide = 32768;
constexpr size_t kMaxRgbaBytes = size_t{1} << 30;

// Sets the resolution in dots per inch, rounded, when the PNG gives it in
// pixels per metre; leaves it alone otherwise.
void ReadDpi(spng_ctx* ctx, int32_t* xDpi, int32_t* yDpi) {
  spng_phys phys = {};
  if (spng_get_phys(ctx, &phys) != 0 || phys.unit_specifier != 1) return;
  *xDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_x) * 254 + 5000) / 10000);
  *yDpi = static_cast<int32_t>((static_cast<uint64_t>(phys.ppu_y) * 254 + 5000) / 10000);
}

// Decodes what the context was given as 8-bit RGBA.
std::string Decode(spng_ctx* ctx, RgbaImage* image) {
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
    image->pixels.assign(bytes, 0);
    rc = spng_decode_image(ctx, image->pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (rc == 0) ReadDpi(ctx, &image->xDpi, &image->yDpi);
  return rc == 0 ? "" : std::string("not a readable PNG: ") + spng_strerror(rc);
}

// An opaque PNG of 8-bit samples, not interlaced, decodes row by row as
// red, green, blue straight into a 24-bit bitmap, turned to blue, green, red:
// the form every conversion of it reads without a copy.
bool DecodesToBitmap(spng_ctx* ctx, const spng_ihdr& ihdr) {
  spng_trns trns;
  const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(ctx, &trns) == 0;
  return !alpha && ihdr.bit_depth <= 8 && ihdr.interlace_method == 0;
}

std::string DecodeBitmap(spng_ctx* ctx, const spng_ihdr& ihdr, SourceImage* image) {
  BitmapRecord bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  if (KernelBitmapCreate(&bitmap, 1, static_cast<int32_t>(ihdr.width), static_cast<int32_t>(ihdr.height), 24, 0,
                         nullptr, BMPF_ROWS_TOP_FIRST, 0, 0) != 1) {
    return "out of memory";
  }
  ReadDpi(ctx, &bitmap.xResolution, &bitmap.yResolution);
  image->AdoptBitmap(bitmap);
  const size_t rowBytes = size_t{ihdr.width} * 3;
  int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
  uint8_t* pixels = HostBitmapPixels(&bitmap);
  for (uint32_t y = 0; rc == 0 && y < ihdr.height; ++y) {
    uint8_t* row = pixels + size_t{y} * static_cast<uint32_t>(bitmap.bytesPerRow);
    rc = spng_decode_row(ctx, row, rowBytes);
    for (size_t i = 0; (rc == 0 || rc == SPNG_EOI) && i < rowBytes; i += 3) {
      const uint8_t red = row[i];
      row[i] = row[i + 2];
      row[i + 2] = red;
    }
  }
  return rc == 0 || rc == SPNG_EOI ? "" : std::string("not a readable PNG: ") + spng_strerror(rc);
}

// Decodes a PNG file's context in the form conversions read best.
std::string DecodeSource(spng_ctx* ctx, SourceImage* image) {
  spng_set_image_limits(ctx, kMaxSide, kMaxSide);
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_ihdr ihdr = {};
  const bool own = spng_get_ihdr(ctx, &ihdr) == 0 && DecodesToBitmap(ctx, ihdr) &&
                   uint64_t{ihdr.width} * ihdr.height * 4 <= kMaxRgbaBytes;
  return own ? DecodeBitmap(ctx, ihdr, image) : Decode(ctx, &image->Rgba());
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
  return HasPngSignature(head, got);
}

std::string ReadPng(const std::string& path, SourceImage* image) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return "cannot open the file";
  spng_ctx* ctx = spng_ctx_new(0);
  std::string error = "out of memory";
  if (ctx) {
    error = spng_set_png_file(ctx, in) == 0 ? DecodeSource(ctx, image) : "not a readable PNG";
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
