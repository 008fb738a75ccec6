#include "save/bitmap_save.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "host_save.h"
#include "report/module_words.h"
#include "read/info_header.h"
#include "report/error.h"
#include "save/alpha_bitmap.h"
#include "save/colour_count.h"
#include "save/rle_bitmap.h"

namespace bmpf_tool {
namespace {

// The most bytes a file the module writes may take: its file positions are
// signed 32-bit numbers.
constexpr uint64_t kMostModuleFileBytes = 0x7FFFFFFF;
// More than any bitmap's headers and palette take (14 + 64 + 256 x 4).
constexpr uint64_t kMostHeaderBytes = 14 + 64 + 1024;

// Saves a bitmap the stand-in holds through the module, or at RLE through
// the tool's own packets; a reduction to a palette on the way is mapped as
// `how` says; RLE rows are packed on `rleThreads` (save/rle_bitmap.h).
std::string SaveBitmap(const std::string& path, BitmapRecord* source, int32_t format, int32_t bits,
                       uint32_t pageOptions, int32_t page, const HostReduction& how, int rleThreads) {
  const std::string tooLarge = CheckBitmapFileSize(static_cast<uint32_t>(source->width),
                                                   static_cast<uint32_t>(source->height), format, bits);
  if (!tooLarge.empty()) return tooLarge;
  // Without page options an icon or cursor is a new file, not a page of
  // whatever the name held before.
  if (pageOptions == 0) remove(path.c_str());
  // The module writes RLE at 4 and 8 bits, and at 1 and 24 an uncompressed
  // Windows bitmap; it takes no RLE save at 16 or 32, so those are saved as
  // the same uncompressed bitmap.
  if (format == FMT_BMP_RLE && (bits == 16 || bits == 32)) format = FMT_BMP;
  // RLE at 4 and 8 bits is packed by the tool, at the fewest bytes.
  if (format == FMT_BMP_RLE && (bits == 4 || bits == 8)) return WriteRleBitmap(path, source, bits, &how, rleThreads);
  const int32_t result = HostSaveFileReduced(path.c_str(), source, format, bits, pageOptions, page, &how);
  if (result == BMPF_OK) return "";
  return WithCode(ResultText(result), result);
}

// True when the module can take the loaded bitmap as it is: the save side
// then copies its rows, repacks its indices, or converts it exactly as it
// would its RGBA copy. A palette bitmap without a palette shows black in
// RGBA, and a 32-bit one carries alpha in its fourth byte only with a mask:
// those go through RGBA.
bool SavesAsLoaded(const BitmapRecord& bitmap, int32_t bits) {
  if (bitmap.bitsPerPixel == 32) return bits != 32;
  int32_t count = 0;
  return bitmap.bitsPerPixel > 8 || HostPaletteEntries(bitmap.paletteHandle, &count) != nullptr;
}

uint32_t LargerSide(uint32_t width, uint32_t height) { return width > height ? width : height; }

// True when the output is a Windows bitmap of 32 bits: the depth that keeps
// alpha (an RLE output writes it uncompressed).
bool KeepsAlpha(int32_t format, int32_t bits) { return (format == FMT_BMP || format == FMT_BMP_RLE) && bits == 32; }

// Reduces RGBA to a palette in place (no copy) and saves the palette bitmap.
std::string SaveReduced(const std::string& path, RgbaImage& image, int32_t format, int32_t bits, uint32_t pageOptions,
                        int32_t page, const HostReduction& how, int rleThreads) {
  const uint32_t w = image.width, h = image.height, colors = 1u << bits;
  std::vector<uint8_t> indices(size_t{w} * h), entries(4 * colors);
  if (HostReduceToPalette(image.pixels.data(), w, h, colors, &how, indices.data(), entries.data()) != 1) {
    return "cannot reduce the colours to a palette";
  }
  BitmapRecord palette;
  memset(&palette, 0, sizeof palette);
  if (KernelBitmapCreate(&palette, 1, static_cast<int32_t>(w), static_cast<int32_t>(h), bits, 0, entries.data(),
                         BMPF_ROWS_TOP_FIRST, 0, 0) != 1) {
    return ResultText(BMPF_ERR_NO_MEMORY);
  }
  palette.xResolution = image.xDpi;
  palette.yResolution = image.yDpi;
  uint8_t* rows = HostBitmapPixels(&palette);
  const uint32_t perByte = 8 / static_cast<uint32_t>(bits);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* in = indices.data() + size_t{y} * w;
    uint8_t* out = rows + size_t{y} * static_cast<uint32_t>(palette.bytesPerRow);
    memset(out, 0, static_cast<uint32_t>(palette.bytesPerRow));
    for (uint32_t x = 0; x < w; ++x) {
      out[x / perByte] =
          static_cast<uint8_t>(out[x / perByte] | in[x] << (8 - static_cast<uint32_t>(bits) * (x % perByte + 1)));
    }
  }
  std::vector<uint8_t>().swap(indices);
  const std::string error = SaveBitmap(path, &palette, format, bits, pageOptions, page, how, rleThreads);
  KernelBitmapFree(&palette);
  return error;
}

}  // namespace

int32_t DefaultDepth(int32_t format, const RgbaImage& image) {
  return DepthForColours(format, CountColours(image, 256));
}

int32_t DefaultDepth(int32_t format, SourceImage& image) {
  // A bitmap keeps transparency only at 32 bits.
  if (format == FMT_BMP && image.HasTransparency()) return 32;
  // A palette image has at most 256 colours: past 16 the answer is 8 bits.
  const bool palette = image.HasBitmap() && image.Bitmap().bitsPerPixel <= 8;
  return DepthForColours(format, CountColours(image, palette ? 16 : 256));
}

std::string CheckBitmapFileSize(uint32_t width, uint32_t height, int32_t format, int32_t bits) {
  // Run-length data has no size known ahead, and icon pages are small.
  const bool runLength = format == FMT_BMP_RLE && (bits == 4 || bits == 8);
  if (runLength || format == FMT_ICO || format == FMT_CUR) return "";
  const uint64_t rowBytes = PaddedRowBytes(width, static_cast<uint32_t>(bits));
  const uint64_t bytes = rowBytes * height + kMostHeaderBytes;
  if (bytes <= kMostModuleFileBytes) return "";
  return "a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(bits) +
         " bits takes " + std::to_string(rowBytes * height) +
         " bytes of rows, past the 2 GiB a bitmap file may hold here; give a smaller --depth, or PNG";
}

std::string SaveRgba(const std::string& path, const RgbaImage& image, int32_t format, int32_t bits,
                     uint32_t pageOptions, int32_t page, const Reduction& reduction, int rleThreads) {
  BitmapRecord source;
  if (HostBitmapFromRgba(&source, image.pixels.data(), static_cast<int32_t>(image.width),
                         static_cast<int32_t>(image.height)) != 1) {
    return ResultText(BMPF_ERR_NO_MEMORY);
  }
  source.xResolution = image.xDpi;
  source.yResolution = image.yDpi;
  const std::string error =
      SaveBitmap(path, &source, format, bits, pageOptions, page,
                 ToHostReduction(reduction, format, LargerSide(image.width, image.height)), rleThreads);
  KernelBitmapFree(&source);
  return error;
}

std::string SaveImage(const std::string& path, SourceImage& image, int32_t format, int32_t bits, uint32_t pageOptions,
                      int32_t page, const Reduction& reduction, int rleThreads) {
  const bool keepsAlpha = KeepsAlpha(format, bits);
  const HostReduction how = ToHostReduction(reduction, format, LargerSide(image.Width(), image.Height()));
  // A bitmap whose mask hides pixels goes through RGBA at 32 bits, where
  // the mask becomes alpha.
  if (!(keepsAlpha && image.HasTransparency()) && image.HasBitmap() && SavesAsLoaded(image.Bitmap(), bits)) {
    return SaveBitmap(path, image.MutableBitmap(), format, bits, pageOptions, page, how, rleThreads);
  }
  const std::string error = image.ToRgba();
  if (!error.empty()) return error;
  // Transparency at 32 bits is written by the tool, with the alpha named in
  // the header; an opaque image goes to the module as before.
  if (keepsAlpha && image.HasTransparency()) return WriteAlphaBitmap(path, image.Rgba());
  // An icon or cursor takes its mask from the RGBA's alpha.
  if (bits <= 8 && format != FMT_ICO && format != FMT_CUR) {
    return SaveReduced(path, image.Rgba(), format, bits, pageOptions, page, how, rleThreads);
  }
  return SaveRgba(path, image.Rgba(), format, bits, pageOptions, page, reduction, rleThreads);
}

}  // namespace bmpf_tool
