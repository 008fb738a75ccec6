// MakeMaskBitmap: the 1-bit bitmap an icon's AND mask is written from.
#include "filter/call_table.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr uint32_t kWhiteIndex = 0x01000001;  // palette entry 1 in the palette-index colour form

// True when a mask the kernel made fits the image: its rows are what the
// file's mask rows and the row buffer can take.
bool MaskFits(const BitmapRecord* mask, const BitmapRecord* image) {
  return mask->width == image->width && mask->height == image->height && mask->bitsPerPixel == 1 &&
         static_cast<uint32_t>(mask->bytesPerRow) == RowBytes(static_cast<uint32_t>(image->width), 1);
}

}  // namespace

bool MakeMaskBitmap(BitmapRecord* image, MaskBitmap* mask) {
  if (!mask->TakeRecord()) return false;
  const MaskProvider provider = CallTableMaskProvider();
  if (provider) {
    if (provider(image, mask->get()) != 1) {
      mask->Release();
      return false;
    }
    mask->HoldStorage();
    if (!MaskFits(mask->get(), image)) {
      mask->Release();
      return false;
    }
  } else {
    // No provider: an opaque mask, every pixel shown.
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    if (KernelBitmapCreate(mask->get(), 1, image->width, image->height, 1, 0, palette, image->rowOrder, 0, 0) != 1) {
      mask->Release();
      return false;
    }
    mask->HoldStorage();
    KernelBitmapFill(mask->get(), kWhiteIndex);
  }
  mask->Access();
  return true;
}

}  // namespace bmpf
