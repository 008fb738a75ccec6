/*
 * Turns RGBA images into the bytes of icon pages and applies the alpha rules that precede that
 * choice. One test looks for alpha between the extremes, and one pass reduces alpha to on or off
 * for pages that have only a mask. Two encoders each fill an IconPage, one with a bitmap and its
 * AND mask, the other with a PNG stream. The functions share no state, and pixels are read as four
 * bytes each, alpha last.
 */
#include "icons/icon_pages.h"

#include "filter/file_layout.h"
#include "png/png_writer.h"
#include "read/byte_order.h"
#include "read/info_header.h"

namespace bmpf_tool {
namespace {

constexpr uint8_t kPngRgba = 6;  // PNG colour type

}  // namespace

bool HasPartialAlpha(const RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 0 && image.pixels[i] != 255) return true;
  }
  return false;
}

// The comparison is inclusive: with threshold 128, alpha 128 becomes 255 and alpha 127 clears the
// whole pixel. Threshold 0 makes every pixel opaque, and one above 255 makes every pixel
// transparent.
RgbaImage MaskedColours(const RgbaImage& image, uint32_t threshold) {
  RgbaImage out = image;
  for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    uint8_t* px = out.pixels.data() + i;
    if (px[3] >= threshold) {
      px[3] = 255;
    } else {
      px[0] = px[1] = px[2] = px[3] = 0;
    }
  }
  return out;
}

IconPage EncodeBgraPage(const RgbaImage& image) {
  const uint32_t w = image.width, h = image.height;
  const uint32_t colourBytes = w * 4 * h, maskRow = static_cast<uint32_t>(PaddedRowBytes(w, 1));
  IconPage page;
  page.width = w;
  page.height = h;
  page.bitsPerPixel = 32;
  // Zero filling matters: header fields not set below stay 0, and the loop only ever sets mask
  // bits.
  page.image.assign(bmpf::kInfoHeaderSize + colourBytes + maskRow * h, 0);
  uint8_t* p = page.image.data();
  PutLe32(p + bmpf::kInfoSize, bmpf::kInfoHeaderSize);
  PutLe32(p + bmpf::kInfoWidth, w);
  PutLe32(p + bmpf::kInfoHeight, h * 2);  // the colour rows and the mask rows
  PutLe16(p + bmpf::kInfoPlanes, 1);
  PutLe16(p + bmpf::kInfoBitCount, 32);
  PutLe32(p + bmpf::kInfoImageSize, colourBytes);
  uint8_t* colour = p + bmpf::kInfoHeaderSize;
  uint8_t* mask = colour + colourBytes;
  // Both the colour and the mask rows are stored bottom row first.
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(h - 1 - row) * w * 4;
    uint8_t* out = colour + static_cast<size_t>(row) * w * 4;
    uint8_t* bits = mask + static_cast<size_t>(row) * maskRow;
    for (uint32_t x = 0; x < w; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
      // Leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (in[3] == 0) bits[x / 8] = static_cast<uint8_t>(bits[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return page;
}

std::string EncodePngPage(const RgbaImage& image, IconPage* page) {
  png_codec::PngFormat format;
  format.width = image.width;
  format.height = image.height;
  format.colorType = kPngRgba;
  // One thread: a page is at most 256 x 256, a strip or two.
  png_codec::PngOptions options;
  options.threads = 1;
  png_codec::MemorySink sink;
  const size_t rowBytes = size_t{image.width} * 4;
  const uint8_t* pixels = image.pixels.data();
  const std::string error =
      png_codec::WriteRows(&sink, format, options, [pixels, rowBytes](uint32_t y, uint8_t*, const uint8_t** row) {
        *row = pixels + y * rowBytes;
        return std::string();
      });
  if (!error.empty()) return "cannot encode the PNG page: " + error;
  page->width = image.width;
  page->height = image.height;
  page->bitsPerPixel = 32;
  page->colorCount = 0;
  page->image = sink.TakeBytes();
  return "";
}

}  // namespace bmpf_tool
