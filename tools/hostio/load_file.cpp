/*
 * Loads an image file in two steps: fltInfo describes it through an open handle, then fltLoad
 * reads it by path into a bitmap. HostLoadFile runs both for a whole image, while
 * HostLoadDescribedFile runs only the second and can be called again with the same description for
 * one band after another.
 */
#include "host_load.h"

#include <string.h>

int32_t HostLoadFile(const char* path, int32_t page, BitmapRecord* bitmap, FileInfoRecord* info) {
  memset(info, 0, sizeof *info);
  memset(bitmap, 0, sizeof *bitmap);
  const int32_t handle = KernelFileOpen(path, KFILE_BINARY, KFILE_PERM_READ);
  if (handle < 0) return BMPF_ERR_OPEN;
  InfoRequest ask;
  memset(&ask, 0, sizeof ask);
  ask.fileHandle = handle;
  ask.fileInfo = info;
  ask.pageNumber = page;
  const int32_t known = fltInfo(&ask);
  KernelFileClose(handle);
  // Any other answer from fltInfo is folded into this one code; only the load's own codes pass
  // through unchanged.
  if (known != BMPF_OK) return BMPF_NOT_MINE;

  return HostLoadDescribedFile(path, page, info, nullptr, bitmap);
}

int32_t HostLoadDescribedFile(const char* path, int32_t page, FileInfoRecord* info, const HostBand* band,
                              BitmapRecord* bitmap, int32_t* rowsStored) {
  // The record asks for the file's own depth; the load sets up the rest.
  memset(bitmap, 0, sizeof *bitmap);
  bitmap->bitsPerPixel = info->bitsPerPixel;
  LoadRequest request;
  memset(&request, 0, sizeof request);
  // The request and the target point at each other and live on this stack frame, so both last
  // exactly as long as the fltLoad call.
  HostLoadTarget target = {&request, 0, 0};
  request.fileName = path;
  request.bitmap = bitmap;
  request.rowCallback = HostRowCallback;
  request.callbackData = &target;
  request.readBufferSize = kHostReadBufferSize;
  request.fileInfo = info;
  request.pageNumber = page;
  if (band) {
    request.bandOnly = 1;
    request.bandRowCount = static_cast<int32_t>(band->count);
    request.bandFirstRow = static_cast<int32_t>(band->first);  // rows stored top first
    // The same band counted from the other end: of 100 rows, a band of 20 from stored row 10
    // leaves 100 - 20 - 10 = 70 rows above it when the bottom row is stored first.
    request.bandTopOffset = static_cast<int32_t>(band->height - band->count - band->first);  // bottom first
  }
  const int32_t result = fltLoad(&request);
  // Frees whatever a failed load had set up, so callers release the bitmap only on success. The
  // row count below is reported either way.
  if (result != BMPF_OK) KernelBitmapFree(bitmap);
  if (rowsStored) *rowsStored = target.rowsStored;
  return result;
}
