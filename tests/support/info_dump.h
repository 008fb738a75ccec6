// Prints what fltInfo answers for a file, one line of every field it fills,
// so two builds of the module can be compared byte for byte.
#pragma once

#include <stdio.h>
#include <string.h>

#include "bmpfilter_kernel.h"

namespace bmpf_test {

typedef int32_t(BMPF_CALL* InfoEntry)(InfoRequest*);

inline void DumpInfo(InfoEntry info, const char* label, const char* path, int32_t page) {
  FileInfoRecord record;
  memset(&record, 0x5A, sizeof record);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path, KFILE_BINARY, KFILE_PERM_READ);
  request.fileInfo = &record;
  request.pageNumber = page;
  const int32_t result = request.fileHandle >= 0 ? info(&request) : -10;
  if (request.fileHandle >= 0) KernelFileClose(request.fileHandle);
  printf("%s page %d: result %d", label, page, result);
  if (result == 1) {
    char name[21] = {};
    memcpy(name, record.compressionName, 20);
    for (char& c : name) {
      if (c == 0x5A) c = '.';
    }
    printf(" format %d size %dx%d bits %d image %d compression '%s' order %d/%d page %d/%d res %d %d asked %d",
           record.format, record.width, record.height, record.bitsPerPixel, record.imageSize, name, record.rowOrder,
           record.colorOrder, record.pageNumber, record.pageCount, record.xResolution, record.yResolution,
           request.pageNumber);
  }
  printf("\n");
}

// Dumps pages 0 to 3 of every file named on the command line; the label is
// the file's name without its directory, so the two builds' lines compare.
inline void DumpFiles(InfoEntry info, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* base = argv[i];
    for (const char* p = argv[i]; *p; ++p) {
      if (*p == '/' || *p == '\\') base = p + 1;
    }
    for (int32_t page = 0; page <= 3; ++page) DumpInfo(info, base, argv[i], page);
  }
}

}  // namespace bmpf_test
