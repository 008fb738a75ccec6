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

// What the information header says, before orientation and size are derived.
struct HeaderFacts {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = 0;
};

// Copies a resolution field into the record when the stored value is not 0.
void SetResolutionIfStored(int32_t* field, const uint8_t* p) {
  const int32_t ppm = LoadLe32Signed(p);
  if (ppm != 0) *field = DotsPerInch(ppm);
}

// Reads the directory entry of the chosen page and the 40-byte header of its
// image. Returns false when the file is not a usable icon or cursor.
bool DescribeIconPage(InfoRequest* request, const uint8_t* dir, HeaderFacts* facts) {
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

  facts->width = LoadLe32Signed(header + kInfoWidth);
  facts->height = LoadLe32Signed(header + kInfoHeight) / 2;  // colour rows and mask rows
  facts->bitsPerPixel = LoadLe16(header + kInfoBitCount);
  facts->compression = LoadLe32(header + kInfoCompression);
  info->format = LoadLe16(dir + kIconDirType) == kIconTypeIcon ? FMT_ICO : FMT_CUR;
  SetResolutionIfStored(&info->xResolution, header + kInfoXPelsPerMeter);
  SetResolutionIfStored(&info->yResolution, header + kInfoYPelsPerMeter);
  return true;
}

// Reads the information header that starts at `header` (within the probe).
bool DescribeBitmapHeader(FileInfoRecord* info, const uint8_t* header, HeaderFacts* facts) {
  const uint32_t size = LoadLe32(header);
  if (size < kCoreHeaderSize) return false;
  if (size == kInfoHeaderSize) {
    facts->width = LoadLe32Signed(header + kInfoWidth);
    facts->height = LoadLe32Signed(header + kInfoHeight);
    facts->bitsPerPixel = LoadLe16(header + kInfoBitCount);
    facts->compression = LoadLe32(header + kInfoCompression);
    const bool rle = facts->compression != BMPF_COMPRESSION_NONE && facts->compression != BMPF_COMPRESSION_BITFIELDS;
    info->format = rle ? FMT_BMP_RLE : FMT_BMP;
    SetResolutionIfStored(&info->xResolution, header + kInfoXPelsPerMeter);
    SetResolutionIfStored(&info->yResolution, header + kInfoYPelsPerMeter);
    return true;
  }
  if (size == kCoreHeaderSize) {
    info->format = FMT_OS2;
    facts->width = LoadLe16(header + kCoreWidth);
    facts->height = LoadLe16(header + kCoreHeight);
    facts->bitsPerPixel = LoadLe16(header + kCoreBitCount);
    facts->compression = BMPF_COMPRESSION_NONE;
    return true;
  }
  info->format = FMT_OS2_V2;
  info->width = facts->width = LoadLe32Signed(header + kInfoWidth);
  info->height = facts->height = LoadLe32Signed(header + kInfoHeight);
  if (size < kMinOtherHeaderSize) return false;
  facts->bitsPerPixel = LoadLe16(header + kInfoBitCount);
  facts->compression = size >= kOtherHeaderCompressionFrom ? LoadLe32(header + kInfoCompression) : 0;
  if (size >= kOtherHeaderResolutionFrom) {
    info->xResolution = DotsPerInch(LoadLe32Signed(header + kInfoXPelsPerMeter));
    info->yResolution = DotsPerInch(LoadLe32Signed(header + kInfoYPelsPerMeter));
  }
  return true;
}

bool IsIconDirectory(const uint8_t* p) {
  const uint16_t type = LoadLe16(p + kIconDirType);
  return LoadLe16(p) == 0 && (type == kIconTypeIcon || type == kIconTypeCursor) && LoadLe16(p + kIconDirCount) != 0;
}

// Fills size, depth, orientation and compression name from the header facts.
// A negative width or a height that cannot be negated describes no image.
bool FinishRecord(FileInfoRecord* info, const HeaderFacts& facts) {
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
  if (facts.compression != BMPF_COMPRESSION_NONE && facts.compression != BMPF_COMPRESSION_BITFIELDS) {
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

  HeaderFacts facts;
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
