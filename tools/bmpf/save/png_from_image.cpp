#include "save/png_from_image.h"

#include <string.h>

#include <array>
#include <functional>
#include <vector>

#include "save/png_layout.h"
#include "png/png_writer.h"

namespace bmpf_tool {

using png_codec::PngFormat;
using png_codec::PngOptions;
namespace {

constexpr uint8_t kRgba = 6;  // PNG colour type

// Writes a PNG of `format` whose row y (top first) `row` gives: a pointer to
// the row where it already is, or `room` (RowBytes() long) once it has
// written the row there.
std::string WriteRows(const std::string& path, const PngFormat& format, const PngOptions& options,
                      const std::function<const uint8_t*(uint32_t y, uint8_t* room)>& row) {
  png_codec::FileSink file(path);
  const std::string error = file.Open();
  if (!error.empty()) return error;
  return png_codec::WriteRows(&file, format, options, [&row](uint32_t y, uint8_t* room, const uint8_t** out) {
    *out = row(y, room);
    return std::string();
  });
}

bool Opaque(const RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// The rows of a bitmap held whole; the indices a palette bitmap uses are
// the ones the image counted (once, for whichever asks first).
class HeldRows : public StoredRows {
 public:
  explicit HeldRows(SourceImage& image) : image_(image) {}
  const BitmapRecord& Image() const override { return image_.Bitmap(); }
  const uint8_t* Row(uint32_t stored) override;
  std::string Error() const override { return "the image has no pixel rows"; }
  const std::array<bool, 256>* UsedIndices() override { return &image_.UsedIndices(); }

 private:
  SourceImage& image_;
};

// Stored row `stored` where the bitmap holds it; null when it holds none.
const uint8_t* HeldRows::Row(uint32_t stored) {
  const BitmapRecord& b = image_.Bitmap();
  const uint8_t* pixels = HostBitmapPixels(&b);
  return pixels ? pixels + size_t{stored} * static_cast<uint32_t>(b.bytesPerRow) : nullptr;
}

}  // namespace

std::string WritePngRgba(const std::string& path, const RgbaImage& image, const PngOptions& options) {
  PngFormat format;
  format.width = image.width;
  format.height = image.height;
  format.xDpi = image.xDpi;
  format.yDpi = image.yDpi;
  const uint8_t* pixels = image.pixels.data();
  const size_t rgbaRow = size_t{image.width} * 4;
  if (!Opaque(image)) {
    format.colorType = kRgba;
    return WriteRows(path, format, options, [pixels, rgbaRow](uint32_t y, uint8_t*) { return pixels + y * rgbaRow; });
  }
  const size_t rgbRow = size_t{image.width} * 3;
  return WriteRows(path, format, options, [pixels, rgbaRow, rgbRow](uint32_t y, uint8_t* out) {
    const uint8_t* in = pixels + y * rgbaRow;
    for (size_t i = 0, o = 0; o < rgbRow; i += 4, o += 3) memcpy(out + o, in + i, 3);
    return static_cast<const uint8_t*>(out);
  });
}

std::string WritePng(const std::string& path, SourceImage& image, const PngOptions& options) {
  if (image.HasBitmap() && !HostBitmapMask(&image.Bitmap()) && WritesBitmapPng(image.Bitmap())) {
    HeldRows rows(image);
    return WriteBitmapPng(path, rows, options);
  }
  const std::string error = image.ToRgba();
  if (!error.empty()) return error;
  return WritePngRgba(path, image.Rgba(), options);
}

}  // namespace bmpf_tool
