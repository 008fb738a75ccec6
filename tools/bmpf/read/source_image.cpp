#include "read/source_image.h"

#include <string.h>

#include <fstream>

#include "read/describe.h"
#include "read/file_kind.h"
#include "host_load.h"
#include "read/icon_directory.h"
#include "read/png_read.h"

namespace bmpf_tool {

// Largest image the tool converts: four bytes a pixel must fit in memory.
constexpr uint64_t kMaxRgbaBytes = 1ull << 31;

namespace {

// Decodes an icon page stored as a PNG stream, which the module does not
// load, straight from the file.
std::string LoadPngPage(const std::string& path, const IconEntry& entry, RgbaImage* image) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(entry.bytes);
  in.seekg(entry.offset);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return "the PNG-stored page is cut short";
  }
  return DecodePngRgba(bytes.data(), bytes.size(), image);
}

}  // namespace

void MarkUsedIndices(const uint8_t* row, uint32_t width, int32_t bits, bool* used) {
  if (bits == 8) {
    for (uint32_t x = 0; x < width; ++x) used[row[x]] = true;
    return;
  }
  const uint32_t perByte = 8 / static_cast<uint32_t>(bits), full = width / perByte;
  if (bits == 4) {
    for (uint32_t i = 0; i < full; ++i) used[row[i] >> 4] = used[row[i] & 15] = true;
  } else {
    for (uint32_t i = 0; i < full; ++i) {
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
  rgba_.pixels.assign(size_t{w} * h * 4, 0);
  const bool made = HostBitmapToRgba(&bitmap_, rgba_.pixels.data()) == 1;
  KernelBitmapFree(&bitmap_);
  hasBitmap_ = false;
  return made ? "" : "the image has no pixel rows";
}

const std::array<bool, 256>& SourceImage::UsedIndices() {
  if (!usedCounted_) {
    used_.fill(false);
    const uint8_t* pixels = HostBitmapPixels(&bitmap_);
    const int32_t bits = bitmap_.bitsPerPixel;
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

std::string LoadSource(const std::string& path, int32_t page, SourceImage* image, FileInfoRecord* info) {
  const IconDirectory dir = ReadIconDirectory(path);
  if (!dir.entries.empty()) {
    const IconEntry& entry = EntryForPage(dir, page);
    if (entry.png) {
      if (info) {
        memset(info, 0, sizeof *info);
        info->format = dir.type == 2 ? FMT_CUR : FMT_ICO;  // bitsPerPixel 0: not a bitmap page
      }
      return LoadPngPage(path, entry, &image->Rgba());
    }
  }
  BitmapRecord bitmap;
  FileInfoRecord described;
  const int32_t result = HostLoadFile(path.c_str(), page, &bitmap, &described);
  if (info) *info = described;
  if (result != BMPF_OK) return WhyUnreadable(path, result);
  const uint64_t bytes = static_cast<uint64_t>(bitmap.width) * static_cast<uint32_t>(bitmap.height) * 4;
  const char* error = bitmap.width <= 0 || bitmap.height <= 0 ? "the image has no pixels"
                      : bytes > kMaxRgbaBytes                 ? "the image is too large to convert"
                      : !HostBitmapPixels(&bitmap)            ? "the image has no pixel rows"
                                                              : nullptr;
  if (error) {
    KernelBitmapFree(&bitmap);
    return error;
  }
  image->AdoptBitmap(bitmap);
  return "";
}

}  // namespace bmpf_tool
