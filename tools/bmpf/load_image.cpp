#include "load_image.h"

#include <string.h>

#include "describe.h"
#include "host_load.h"

namespace bmpf_tool {

// Largest image the tool converts: four bytes a pixel must fit in memory.
constexpr uint64_t kMaxRgbaBytes = 1ull << 31;

std::string LoadRgba(const std::string& path, int32_t page, RgbaImage* image, FileInfoRecord* info) {
  BitmapRecord bitmap;
  FileInfoRecord described;
  const int32_t result = HostLoadFile(path.c_str(), page, &bitmap, &described);
  if (info) *info = described;
  if (result != BMPF_OK) return ResultText(result) + " (code " + std::to_string(result) + ")";
  std::string error;
  const uint64_t bytes = static_cast<uint64_t>(bitmap.width) * static_cast<uint32_t>(bitmap.height) * 4;
  if (bitmap.width <= 0 || bitmap.height <= 0) {
    error = "the image has no pixels";
  } else if (bytes > kMaxRgbaBytes) {
    error = "the image is too large to convert";
  } else {
    image->width = static_cast<uint32_t>(bitmap.width);
    image->height = static_cast<uint32_t>(bitmap.height);
    image->pixels.assign(static_cast<size_t>(bytes), 0);
    if (!HostBitmapToRgba(&bitmap, image->pixels.data())) error = "the image has no pixel rows";
  }
  HostBitmapRelease(&bitmap);
  return error;
}

int32_t CountPages(const std::string& path, std::string* why) {
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) {
    *why = ResultText(BMPF_ERR_OPEN);
    return 0;
  }
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  InfoRequest ask;
  memset(&ask, 0, sizeof ask);
  ask.fileHandle = handle;
  ask.fileInfo = &info;
  ask.pageNumber = 1;
  const int32_t known = fltInfo(&ask);
  KernelFileClose(handle);
  if (known != BMPF_OK) {
    *why = ResultText(BMPF_NOT_MINE);
    return 0;
  }
  return info.format == FMT_ICO || info.format == FMT_CUR ? info.pageCount : 1;
}

}  // namespace bmpf_tool
