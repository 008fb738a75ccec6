/*
 * Keeps one input image as either a module bitmap or RGBA pixels, with hasBitmap_ choosing the
 * form that size and transparency queries read. AdoptBitmap takes ownership of a bitmap, and
 * ToRgba converts it and frees it, so the change goes one way. The table of used indices is
 * counted on demand and kept until another bitmap is adopted.
 */
#include "read/source_image.h"

#include <string.h>

#include "pixels/pixel_limit.h"
#include "read/info_header.h"

namespace bmpf_tool {

// Only sets entries, so calls for successive rows add up; the caller clears used[] first.
void MarkUsedIndices(const uint8_t* row, uint32_t width, int32_t bits, bool* used) {
  if (bits == 8) {
    for (uint32_t x = 0; x < width; ++x) used[row[x]] = true;
    return;
  }
  // Whole bytes go first, then the pixels of a partly filled last byte, so that padding is not
  // counted. With 4 bits and width 5, full is 2 and pixel 4 has shift 4: only the high half of
  // byte 2 is read.
  const uint32_t perByte = 8 / static_cast<uint32_t>(bits), full = width / perByte;
  if (bits == 4) {
    for (uint32_t i = 0; i < full; ++i) used[row[i] >> 4] = used[row[i] & 15] = true;
  } else {
    for (uint32_t i = 0; i < full; ++i) {
      // A nonzero byte holds some 1 bit, and one other than 0xFF some 0 bit: two tests cover eight
      // pixels.
      if (row[i] != 0) used[1] = true;
      if (row[i] != 0xFF) used[0] = true;
    }
  }
  for (uint32_t x = full * perByte; x < width; ++x) {
    const uint32_t shift = 8 - static_cast<uint32_t>(bits) * (x % perByte + 1);
    used[(row[x / perByte] >> shift) & ((1u << bits) - 1)] = true;
  }
}

SourceImage::SourceImage() { memset(&bitmap_, 0, sizeof bitmap_); }

SourceImage::~SourceImage() { Release(); }

void SourceImage::Release() {
  if (hasBitmap_) KernelBitmapFree(&bitmap_);
  hasBitmap_ = false;
  rgba_ = RgbaImage();
}

void SourceImage::AdoptBitmap(const BitmapRecord& bitmap) {
  if (hasBitmap_) KernelBitmapFree(&bitmap_);
  // The caller's record still refers to the same pixels, so it must not free them.
  bitmap_ = bitmap;
  hasBitmap_ = true;
  usedCounted_ = false;
}

std::string SourceImage::ToRgba() {
  if (!hasBitmap_) return "";
  const uint32_t w = static_cast<uint32_t>(bitmap_.width), h = static_cast<uint32_t>(bitmap_.height);
  rgba_.width = w;
  rgba_.height = h;
  rgba_.xDpi = bitmap_.xResolution;
  rgba_.yDpi = bitmap_.yResolution;
  // Checked before the RGBA buffer is allocated; a refusal leaves the bitmap held.
  const std::string tooLarge = CheckPixels(w, h);
  if (!tooLarge.empty()) return tooLarge;
  rgba_.pixels.assign(size_t{w} * h * 4, 0);
  const bool made = HostBitmapToRgba(&bitmap_, rgba_.pixels.data()) == 1;
  KernelBitmapFree(&bitmap_);
  hasBitmap_ = false;
  return made ? "" : "the image has no pixel rows";
}

bool SourceImage::HasTransparency() const {
  if (!hasBitmap_) {
    for (size_t i = 3; i < rgba_.pixels.size(); i += 4) {
      if (rgba_.pixels[i] != 255) return true;
    }
    return false;
  }
  const uint8_t* mask = HostBitmapMask(&bitmap_);
  if (!mask) return false;
  const uint32_t w = static_cast<uint32_t>(bitmap_.width);
  const uint64_t rowBytes = PaddedRowBytes(w, 1);
  for (uint32_t y = 0; y < static_cast<uint32_t>(bitmap_.height); ++y) {
    const uint8_t* row = mask + size_t{y} * rowBytes;
    for (uint32_t x = 0; x < w; ++x) {
      // The leftmost pixel is the top bit: x = 10 tests byte 1 with 0x20.
      if (row[x / 8] & (0x80 >> (x % 8))) return true;
    }
  }
  return false;
}

const std::array<bool, 256>& SourceImage::UsedIndices() {
  if (!usedCounted_) {
    used_.fill(false);
    const uint8_t* pixels = HostBitmapPixels(&bitmap_);
    const int32_t bits = bitmap_.bitsPerPixel;
    // At other depths every entry stays false.
    if (pixels && (bits == 1 || bits == 4 || bits == 8)) {
      for (int32_t y = 0; y < bitmap_.height; ++y) {
        MarkUsedIndices(pixels + size_t{static_cast<uint32_t>(y)} * static_cast<uint32_t>(bitmap_.bytesPerRow),
                        static_cast<uint32_t>(bitmap_.width), bits, used_.data());
      }
    }
    usedCounted_ = true;
  }
  return used_;
}

}  // namespace bmpf_tool
