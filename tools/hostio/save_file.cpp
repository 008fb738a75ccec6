// The shared way to save a bitmap through the module.
#include "host_save.h"

#include <string.h>

// The request takes the path and bitmap as pointers, so both must outlive the fltSave call that
// uses it.
void HostInitSaveRequest(SaveRequest* request, const char* path, BitmapRecord* source, int32_t format,
                         int32_t bitsPerPixel, uint32_t pageOptions, int32_t pageNumber) {
  // Clears the callback data too, so a caller sets that after this function, not before.
  memset(request, 0, sizeof *request);
  request->fileName = path;
  request->bitmap = source;
  request->bitsPerPixel = bitsPerPixel;
  request->format = format;
  request->pageOptions = pageOptions;
  request->pageNumber = pageNumber;
  request->saveStartCallback = HostSaveStart;
  request->saveRowCallback = HostSaveRow;
  request->saveEndCallback = HostSaveEnd;
}

// The null reduction leaves callbackData1 as the cleared request had it, which selects the default
// palette mapping.
int32_t HostSaveFile(const char* path, BitmapRecord* source, int32_t format, int32_t bitsPerPixel, uint32_t pageOptions,
                     int32_t pageNumber) {
  return HostSaveFileReduced(path, source, format, bitsPerPixel, pageOptions, pageNumber, nullptr);
}

int32_t HostSaveFileReduced(const char* path, BitmapRecord* source, int32_t format, int32_t bitsPerPixel,
                            uint32_t pageOptions, int32_t pageNumber, const HostReduction* how) {
  SaveRequest request;
  HostInitSaveRequest(&request, path, source, format, bitsPerPixel, pageOptions, pageNumber);
  // The cast is there only because the field is not const. The reduction is handed over by
  // address, so it must stay alive until fltSave returns.
  request.callbackData1 = const_cast<HostReduction*>(how);
  return fltSave(&request);
}
