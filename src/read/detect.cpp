// fltInfo: identifies a file from its first bytes and describes its image.
#include <limits.h>
#include <string.h>

#include "kernel/bytes.h"
#include "kernel/file_io.h"
#include "kernel/kernel.h"
#include "read/headers.h"

namespace bmpf {
namespace {

constexpr unsigned kProbeSize = 64;
constexpr char kRunLengthName[] = "Run Length";

// Reads the directory entry of the chosen page and the 40-byte header of its
// image. Returns false when the file is not a usable icon or cursor.
bool DescribeIconPage(InfoRequest* request, const IconDirectory& dir, InfoHeaderFields* facts) {
  FileInfoRecord* info = request->fileInfo;
  const int32_t handle = request->fileHandle;
  info->pageCount = dir.count;

  const int32_t page = ClampPage(request->pageNumber, dir.count);
  request->pageNumber = page;
  info->pageNumber = page;

  uint8_t entry[kIconEntrySize] = {};
  KernelFileSeek(handle, static_cast<int32_t>(IconEntryOffset(static_cast<uint32_t>(page))), KSEEK_SET);
  if (KernelFileRead(handle, entry, sizeof entry) <= 0) return false;

  // An offset past 2 GiB cannot be reached: a failed seek would otherwise
  // read whatever follows the entry as the image header.
  const uint32_t imageOffset = LoadLe32(entry + kIconEntryImageOffset);
  if (!SeekTo(handle, imageOffset)) return false;
  uint8_t header[kInfoHeaderSize];
  if (!ReadExactly(handle, header, sizeof header)) return false;
  if (!ParseIconImageHeader(header, facts)) return false;
  info->format = dir.type == kIconTypeIcon ? FMT_ICO : FMT_CUR;
  TakeResolution(kInfoHeaderSize, *facts, &info->xResolution, &info->yResolution);
  return true;
}

// Reads the information header that starts at `header` (within the probe).
bool DescribeBitmapHeader(FileInfoRecord* info, const uint8_t* header, InfoHeaderFields* facts) {
  const uint32_t size = LoadLe32(header);
  if (size < kCoreHeaderSize) return false;
  if (size == kInfoHeaderSize) {
    *facts = ParseInfoHeader(header, size);
    info->format = IsRunLengthCode(facts->compression) ? FMT_BMP_RLE : FMT_BMP;
    TakeResolution(size, *facts, &info->xResolution, &info->yResolution);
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
  TakeResolution(size, *facts, &info->xResolution, &info->yResolution);
  return true;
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
  const uint32_t rowBytes = RowBytes(static_cast<uint32_t>(info->width), facts.bitsPerPixel);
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
  IconDirectory dir;
  if (ParseIconDirectory(probe, &dir)) {
    if (!DescribeIconPage(request, dir, &facts)) return BMPF_NOT_MINE;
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
