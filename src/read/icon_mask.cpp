// LoadIconMask: the AND mask that follows an icon's or cursor's colour rows.
#include <string.h>

#include "filter/call_table.h"
#include "kernel/guards.h"
#include "kernel/kernel.h"
#include "read/row_reader.h"

namespace bmpf {
namespace {

// The kernel's own meaning of the two values passed with the mask.
constexpr int32_t kMaskReceiverArg2 = 0;
constexpr int32_t kMaskReceiverArg4 = 6;

}  // namespace

int32_t LoadIconMask(ReadAheadStream* stream, BitmapRecord* image) {
  const MaskReceiver receiver = CallTableMaskReceiver();
  if (!receiver) return BMPF_ERR_NO_MASK_RECEIVER;

  MaskBitmap maskGuard;
  if (!maskGuard.TakeRecord()) return BMPF_ERR_NO_MEMORY;
  BitmapRecord* mask = maskGuard.get();
  KernelBitmapInit(mask, image->width, image->height, 1);
  const uint32_t rowBytes = static_cast<uint32_t>(mask->bytesPerRow);
  const KernelBlock rowBlock(rowBytes);
  uint8_t* const row = rowBlock.get();
  if (!row) return BMPF_ERR_NO_MEMORY;
  if (KernelBitmapAllocate(mask, 1) != 1) return BMPF_ERR_NO_MEMORY;
  maskGuard.HoldStorage();
  // A first row that the file cuts short holds zeros past its end; later
  // short rows keep the bytes of the row before.
  memset(row, 0, rowBytes);

  uint8_t entries[2 * 4];
  KernelPaletteDefault(entries, 1);
  mask->paletteHandle = KernelPaletteCreate(entries, 2);
  maskGuard.Access();
  for (int32_t y = 0; y < mask->height; ++y) {
    if (stream->buffer) {
      FetchBlock(stream, row, rowBytes);
    } else {
      KernelFileRead(stream->file, row, rowBytes);
    }
    KernelBitmapPutRow(mask, row, y, rowBytes);
  }
  maskGuard.EndAccess();

  const int32_t result = receiver(image, kMaskReceiverArg2, mask, kMaskReceiverArg4);
  // The mask goes back before its row buffer.
  maskGuard.Release();
  return result;
}

}  // namespace bmpf
