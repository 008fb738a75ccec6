// AddIconImage: puts an image into an existing icon or cursor file, as a new
// page or in place of one. The image goes at the end of the file; replaced
// images stay where they were, belonging to no entry.
#include "filter/file_layout.h"
#include "filter/page_placement.h"
#include "kernel/file_io.h"
#include "kernel/guards.h"
#include "write/icon_directory.h"
#include "write/new_icon.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr int32_t kOpenExisting = KFILE_BINARY | KFILE_RDWR;

// Insert mode: asked for by the save's flags or as the page options say.
bool WantsInsert(const SaveRequest* request) {
  return (request->saveFlags & SAVEF_INSERT) != 0 || PageInserts(request->pageOptions, request->pageNumber);
}

// Opens a gap for the new entry at `entryAt` and corrects the directory: the
// image offsets of every old entry grow by 16, and the count by one.
int32_t MakeRoomForEntry(int32_t file, uint32_t entryAt, uint32_t slot, uint32_t count) {
  int32_t rc = ShiftFileTail(file, entryAt, entryAt + kIconEntrySize);
  for (uint32_t page = 1; rc == BMPF_OK && page <= count + 1; ++page) {
    if (page != slot) rc = ShiftEntryOffset(file, IconEntryOffset(page), static_cast<int32_t>(kIconEntrySize));
  }
  return rc == BMPF_OK ? AdjustImageCount(file, 1) : rc;
}

// Steps that change the file: the directory, then the image at the end.
int32_t WriteImage(int32_t file, SaveSession* session, BitmapRecord* mask, bool insert, uint32_t entryAt, uint32_t slot,
                   uint32_t count) {
  if (insert) {
    const int32_t rc = MakeRoomForEntry(file, entryAt, slot, count);
    if (rc != BMPF_OK) return rc;
  }
  const int32_t imageAt = KernelFileSeek(file, 0, KSEEK_END);
  if (imageAt < 0) return BMPF_ERR_SEEK;
  uint8_t entry[kIconEntrySize];
  BuildIconEntry(entry, session->outBitmap, session->request->bitsPerPixel, static_cast<uint32_t>(imageAt));
  if (!SeekTo(file, entryAt)) return BMPF_ERR_SEEK;
  if (!WriteAll(file, entry, sizeof entry)) return BMPF_ERR_WRITE;
  if (KernelFileSeek(file, 0, KSEEK_END) < 0) return BMPF_ERR_SEEK;
  return WriteIconImage(file, session, mask);
}

}  // namespace

int32_t AddIconImage(SaveRequest* request) {
  // Declared in the order that gives back the file, the mask, then calls
  // the end callback; the file is opened first all the same.
  SaveSession session(request);
  MaskBitmap mask;
  const KernelFile file(KernelFileOpen(request->fileName, kOpenExisting, KFILE_PERM_WRITE));
  if (!file.IsOpen()) return BMPF_ERR_CREATE;
  // Anything but an editable icon or cursor file (an empty file included) is
  // saved over with a new file, as any other existing name would be.
  uint32_t count;
  const IconDirectoryState state = ReadIconDirectory(file.handle(), &count);
  if (state != kEditableIcon) return state == kNotAnIcon ? BMPF_ERR_CREATE : BMPF_ERR_SEEK;
  const bool insert = WantsInsert(request);
  if (insert && count >= kMaxIconImages) return BMPF_ERR_NO_SUCH_PAGE;  // the 16-bit count would wrap
  const uint32_t slot = PlacementSlot(request->pageNumber, count, insert);
  const uint32_t entryAt = IconEntryOffset(slot);
  if (!SeekTo(file.handle(), entryAt)) return BMPF_ERR_SEEK;

  const int32_t started = session.Start();
  if (started < 1) return started;
  if (!MakeMaskBitmap(request->bitmap, &mask)) return BMPF_ERR_NO_MEMORY;
  return WriteImage(file.handle(), &session, mask.get(), insert, entryAt, slot, count);
}

}  // namespace bmpf
