// fltDeletePage: removes one page's directory entry from an icon or cursor
// file in place. The page's image data stays in the file, unreferenced.
#include "filter/file_layout.h"
#include "kernel/guards.h"
#include "write/icon_directory.h"
#include "write/write_ops.h"

namespace bmpf {
namespace {

constexpr int32_t kOpenExisting = KFILE_BINARY | KFILE_RDWR;

// Everything after the checks: close the entry's gap, then the count, then
// every remaining image offset, each image having moved 16 bytes forward.
int32_t RemoveEntry(int32_t file, uint32_t page, uint32_t count) {
  const uint32_t entryAt = IconEntryOffset(page);
  if (!SeekTo(file, entryAt)) return BMPF_ERR_SEEK;
  int32_t rc = ShiftFileTail(file, entryAt + kIconEntrySize, entryAt);
  if (rc == BMPF_OK) rc = AdjustImageCount(file, -1);
  for (uint32_t i = 1; rc == BMPF_OK && i < count; ++i) {
    rc = ShiftEntryOffset(file, IconEntryOffset(i), -static_cast<int32_t>(kIconEntrySize));
  }
  return rc;
}

}  // namespace
}  // namespace bmpf

using namespace bmpf;

extern "C" BMPF_EXPORT int32_t BMPF_CALL fltDeletePage(DeletePageRequest* request) {
  const KernelFile file(KernelFileOpen(request->fileName, kOpenExisting, KFILE_PERM_WRITE));
  if (!file.IsOpen()) return BMPF_ERR_CREATE;
  uint32_t count;
  const IconDirectoryState state = ReadIconDirectory(file.handle(), &count);
  const int32_t page = request->pageNumber;
  if (state == kUnreadable) return BMPF_ERR_SEEK;
  if (state == kEditableIcon && page == 1 && count == 1) return BMPF_ERR_ONLY_PAGE;
  // A file that is not an icon or cursor file has no page to delete.
  if (state == kNotAnIcon || page <= 0 || static_cast<uint32_t>(page) > count) return BMPF_ERR_NO_SUCH_PAGE;
  return RemoveEntry(file.handle(), static_cast<uint32_t>(page), count);
}
