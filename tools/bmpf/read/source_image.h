// An input image in the form it arrived in: the stand-in's bitmap at the
// file's own depth (palette, indices, mask kept), or RGBA for PNG input.
// Conversions read this form directly and make an RGBA copy only when the
// output needs one.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "imgkernel_host.h"
#include "pixels/rgba_image.h"

namespace bmpf_tool {

class SourceImage {
 public:
  SourceImage();
  ~SourceImage();
  SourceImage(const SourceImage&) = delete;
  SourceImage& operator=(const SourceImage&) = delete;

  // The image's size, in either form.
  uint32_t Width() const { return hasBitmap_ ? static_cast<uint32_t>(bitmap_.width) : rgba_.width; }
  uint32_t Height() const { return hasBitmap_ ? static_cast<uint32_t>(bitmap_.height) : rgba_.height; }

  // True while the image is the module's bitmap; false once it is RGBA.
  bool HasBitmap() const { return hasBitmap_; }
  const BitmapRecord& Bitmap() const { return bitmap_; }
  BitmapRecord* MutableBitmap() { return &bitmap_; }

  // The image as RGBA, made from the bitmap (and the bitmap given back) on
  // the first call. "" on success, else why it could not be made.
  std::string ToRgba();
  RgbaImage& Rgba() { return rgba_; }
  const RgbaImage& Rgba() const { return rgba_; }

  // True when some pixel is not opaque: alpha below 255, or a bitmap's
  // icon mask bit set.
  bool HasTransparency() const;

  // For a palette bitmap: which indices the pixels use (counted once).
  const std::array<bool, 256>& UsedIndices();

  // Takes over a bitmap the module loaded.
  void AdoptBitmap(const BitmapRecord& bitmap);
  // Gives the bitmap and the RGBA pixels back; the image is then empty.
  void Release();

 private:
  BitmapRecord bitmap_;
  bool hasBitmap_ = false;
  RgbaImage rgba_;
  std::array<bool, 256> used_{};
  bool usedCounted_ = false;
};

// Marks in used[] the indices one stored row of 1, 4 or 8 bits uses.
void MarkUsedIndices(const uint8_t* row, uint32_t width, int32_t bits, bool* used);

}  // namespace bmpf_tool
