// fltInfo: identifies a file from its first bytes and describes its image.
#include <limits.h>
#include <string.h>

#include "kernel/bytes.h"
#include "kernel/kernel.h"
#include "read/file_layout.h"

namespace bmpf {
namespace {

constexpr unsigned kProbeSize = 64;
constexpr char kRunLengthName[] = "Run Length";

// Copies the resolution of a 40-byte header into the record, each axis only
// when its stored value is not 0.
void SetResolutionIfStored(FileInfoRecord* info, const InfoHeaderFields& f) {
  if (f.xPelsPerMeter != 0) info->xResolution = DotsPerInch(f.xPelsPerMeter);
  if (f.yPelsPerMeter != 0) info->yResolution = DotsPerInch(f.yPelsPerMeter);
}

// Reads the directory entry of the chosen page and the 40-byte header of its
// image. Returns false when the file is not a usable icon or cursor.
bool DescribeIconPage(InfoRequest* request, const uint8_t* dir, InfoHeaderFields* facts) {
  FileInfoRecord* info = request->fileInfo;
  const int32_t handle = request->fileHandle;
  const uint16_t count = LoadLe16(dir + kIconDirCount);
  info->pageCount = count;

  int32_t page = request->pageNumber;
  if (page < 1 || page > count) {
    page = page < 1 ? 1 : count;
    request->pageNumber = page;
  }
  info->pageNumber = page;

  uint8_t entry[kIconEntrySize] = {};
  KernelFileSeek(handle, IconEntryOffset(page), KSEEK_SET);
  if (KernelFileRead(handle, entry, sizeof entry) <= 0) return false;

  // An offset past 2 GiB cannot be reached: a failed seek would otherwise
  // read whatever follows the entry as the image header.
  const uint32_t imageOffset = LoadLe32(entry + kIconEntryImageOffset);
  if (imageOffset > INT32_MAX || KernelFileSeek(handle, static_cast<int32_t>(imageOffset), KSEEK_SET) != static_cast<int32_t>(imageOffset)) return false;
  uint8_t header[kInfoHeaderSize];
  if (KernelFileRead(handle, header, sizeof header) != static_cast<int32_t>(sizeof header)) return false;
  if (LoadLe32(header) != kInfoHeaderSize) return false;

  *facts = ParseInfoHeader(header, kInfoHeaderSize);
  facts->height /= 2;  // the stored height counts the colour rows and the mask rows
  info->format = LoadLe16(dir + kIconDirType) == kIconTypeIcon ? FMT_ICO : FMT_CUR;
  SetResolutionIfStored(info, *facts);
  return true;
}

// Reads the information header that starts at `header` (within the probe).
bool DescribeBitmapHeader(FileInfoRecord* info, const uint8_t* header, InfoHeaderFields* facts) {
  const uint32_t size = LoadLe32(header);
  if (size < kCoreHeaderSize) return false;
  if (size == kInfoHeaderSize) {
    *facts = ParseInfoHeader(header, size);
    info->format = IsRunLengthCode(facts->compression) ? FMT_BMP_RLE : FMT_BMP;
    SetResolutionIfStored(info, *facts);
    return true;
  }
  if (size == kCoreHeaderSize) {
    info->format = FMT_OS2;
    *facts = ParseCoreHeader(header);
    return true;
  }
  info->format = FMT_OS2_V2;
  *facts = ParseInfoHeader(header, size);
  info->width = facts->width;
  info->height = facts->height;
  if (size < kMinOtherHeaderSize) return false;
  if (size >= kOtherHeaderResolutionFrom) {
    info->xResolution = DotsPerInch(facts->xPelsPerMeter);
    info->yResolution = DotsPerInch(facts->yPelsPerMeter);
  }
  return true;
}

bool IsIconDirectory(const uint8_t* p) {
  const uint16_t type = LoadLe16(p + kIconDirType);
  return LoadLe16(p) == 0 && (type == kIconTypeIcon || type == kIconTypeCursor) && LoadLe16(p + kIconDirCount) != 0;
}

// Fills size, depth, orientation and compression name from the header facts.
// A negative width or a height that cannot be negated describes no image.
bool FinishRecord(FileInfoRecord* info, const InfoHeaderFields& facts) {
  info->width = facts.width;
  info->height = facts.height;
  info->bitsPerPixel = static_cast<int32_t>(facts.bitsPerPixel);
  if (!IsFileDepth(facts.bitsPerPixel)) return false;
  if (facts.width < 0 || facts.height == INT32_MIN) return false;
  if (facts.height < 0) {
    info->height = -facts.height;
    info->rowOrder = BMPF_ROWS_TOP_FIRST;
  } else {
    info->rowOrder = BMPF_ROWS_BOTTOM_FIRST;
  }
  info->colorOrder = facts.bitsPerPixel > 8 ? 1 : 0;
  const uint32_t rowBytes = PaddedRowBytes(static_cast<uint32_t>(info->width), facts.bitsPerPixel);
  info->imageSize = static_cast<int32_t>(rowBytes * static_cast<uint32_t>(info->height));
  if (IsRunLengthCode(facts.compression)) {
    memcpy(info->compressionName, kRunLengthName, sizeof kRunLengthName);
  }
  return true;
}

}  // namespace
}  // namespace bmpf

using namespace bmpf;

extern "C" BMPF_EXPORT int32_t BMPF_CALL fltInfo(InfoRequest* request) {
  FileInfoRecord* info = request->fileInfo;
  const int32_t handle = request->fileHandle;
  uint8_t probe[kProbeSize] = {};
  KernelFileSeek(handle, 0, KSEEK_SET);
  if (KernelFileRead(handle, probe, sizeof probe) <= 0) return BMPF_NOT_MINE;

  InfoHeaderFields facts;
  const uint16_t signature = LoadLe16(probe);
  if (IsIconDirectory(probe)) {
    if (!DescribeIconPage(request, probe, &facts)) return BMPF_NOT_MINE;
  } else {
    const uint8_t* header;
    if (signature == kSignatureBM) {
      header = probe + kFileHeaderSize;
    } else if (signature == kSignatureBA && LoadLe16(probe + kArrayHeaderSize) == kSignatureBM) {
      header = probe + kArrayHeaderSize + kFileHeaderSize;
    } else {
      return BMPF_NOT_MINE;
    }
    if (!DescribeBitmapHeader(info, header, &facts)) return BMPF_NOT_MINE;
  }
  return FinishRecord(info, facts) ? BMPF_OK : BMPF_NOT_MINE;
}
