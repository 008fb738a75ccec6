/*
 * Loads one page of an image file as RGBA and counts the pages a file offers. Both entry points
 * try the icon directory first, and a file without entries falls through to the general route.
 * PNG-stored icon pages are read and decoded here, while other pages go through HostLoadFile,
 * whose bitmap is converted and then freed.
 */
#include "load_image.h"

#include <string.h>

#include <fstream>

#include "describe.h"
#include "host_load.h"
#include "icon_directory.h"
#include "png_read.h"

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

std::string LoadRgba(const std::string& path, int32_t page, RgbaImage* image, FileInfoRecord* info) {
  const IconDirectory dir = ReadIconDirectory(path);
  if (!dir.entries.empty()) {
    const size_t count = dir.entries.size();
    // Out-of-range pages are clamped: with 3 entries, page 0 or -1 picks the first and page 5 the
    // last.
    const IconEntry& entry = dir.entries[page < 1 ? 0 : static_cast<size_t>(page) > count ? count - 1 : static_cast<size_t>(page - 1)];
    if (entry.png) {
      if (info) {
        memset(info, 0, sizeof *info);
        info->format = dir.type == 2 ? FMT_CUR : FMT_ICO;  // bitsPerPixel 0: not a bitmap page
      }
      return LoadPngPage(path, entry, image);
    }
  }
  BitmapRecord bitmap;
  FileInfoRecord described;
  const int32_t result = HostLoadFile(path.c_str(), page, &bitmap, &described);
  // Copied before the result is checked, so the caller gets the record even when loading fails.
  if (info) *info = described;
  if (result != BMPF_OK) return ResultText(result) + " (code " + std::to_string(result) + ")";
  std::string error;
  // The product means something only for positive sides, so the sign test comes before the limit
  // is applied. A 23170 x 23170 image needs 2147395600 bytes and just passes.
  const uint64_t bytes = static_cast<uint64_t>(bitmap.width) * static_cast<uint32_t>(bitmap.height) * 4;
  if (bitmap.width <= 0 || bitmap.height <= 0) {
    error = "the image has no pixels";
  } else if (bytes > kMaxRgbaBytes) {
    error = "the image is too large to convert";
  } else {
    image->width = static_cast<uint32_t>(bitmap.width);
    image->height = static_cast<uint32_t>(bitmap.height);
    image->xDpi = bitmap.xResolution;
    image->yDpi = bitmap.yResolution;
    image->pixels.assign(static_cast<size_t>(bytes), 0);
    if (!HostBitmapToRgba(&bitmap, image->pixels.data())) error = "the image has no pixel rows";
  }
  // Failures after a successful load set error instead of returning, so that the bitmap is freed
  // on each of those paths.
  KernelBitmapFree(&bitmap);
  return error;
}

int32_t CountPages(const std::string& path, std::string* why) {
  // Icon and cursor files by their directory: pages stored as PNG count too.
  const IconDirectory dir = ReadIconDirectory(path);
  if (!dir.entries.empty()) return static_cast<int32_t>(dir.entries.size());
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) {
    *why = ResultText(BMPF_ERR_OPEN);
    return 0;
  }
  FileInfoRecord info;
  // A file with no icon directory counts as one page if its first page can be described. Any
  // failure here is reported as BMPF_NOT_MINE, whatever code came back.
  const int32_t known = DescribePage(handle, 1, &info);
  KernelFileClose(handle);
  if (known != BMPF_OK) {
    *why = ResultText(BMPF_NOT_MINE);
    return 0;
  }
  return 1;
}

}  // namespace bmpf_tool
