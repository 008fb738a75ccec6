// MakeMaskBitmap and ReleaseMaskBitmap: the 1-bit bitmap an icon's AND mask
// is written from.
#include <string.h>

#include "filter/call_table.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr uint32_t kRecordBytes = sizeof(BitmapRecord);
constexpr uint32_t kWhiteIndex = 0x01000001;  // palette entry 1 in the palette-index colour form

// True when a mask the kernel made fits the image: its rows are what the
// file's mask rows and the row buffer can take.
bool MaskFits(const BitmapRecord* mask, const BitmapRecord* image) {
  return mask->width == image->width && mask->height == image->height && mask->bitsPerPixel == 1 &&
         static_cast<uint32_t>(mask->bytesPerRow) == MaskRowBytes(image->width);
}

}  // namespace

BitmapRecord* MakeMaskBitmap(BitmapRecord* image) {
  BitmapRecord* mask = static_cast<BitmapRecord*>(KernelMemAlloc(kRecordBytes));
  if (!mask) return nullptr;
  memset(mask, 0, kRecordBytes);
  const MaskProvider provider = CallTableMaskProvider();
  if (provider) {
    if (provider(image, mask) != 1) {
      KernelMemFree(mask);
      return nullptr;
    }
    if (!MaskFits(mask, image)) {
      KernelBitmapFree(mask);
      KernelMemFree(mask);
      return nullptr;
    }
  } else {
    // No provider: an opaque mask, every pixel shown.
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    if (KernelBitmapCreate(mask, 1, image->width, image->height, 1, 0, palette, image->rowOrder, 0, 0) != 1) {
      KernelMemFree(mask);
      return nullptr;
    }
    KernelBitmapFill(mask, kWhiteIndex);
  }
  KernelBitmapAccess(mask);
  return mask;
}

void ReleaseMaskBitmap(BitmapRecord* mask) {
  KernelBitmapEndAccess(mask);
  KernelBitmapFree(mask);
  KernelMemFree(mask);
}

}  // namespace bmpf
