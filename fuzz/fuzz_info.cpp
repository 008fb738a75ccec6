// fltInfo on any bytes: answers 0 or 1, at most three reads, never faults,
// and a recognised file describes a real image.
#include <string.h>

#include "fuzz_input.h"
#include "imgkernel_host.h"

// Passes the whole input, last byte included, to fltInfo as an open file, then checks the answer,
// the file calls counted during it and, on a 1, the record it filled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(data, size);
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(file.path(), KFILE_BINARY, KFILE_PERM_READ);
  Require(request.fileHandle >= 0, "input file opens");
  request.fileInfo = &info;
  // Signed, so pages below 1 are asked for too: a last byte of 0xFF asks for page -1, 0x7F for
  // 127.
  request.pageNumber = size ? static_cast<int8_t>(data[size - 1]) : 1;
  // Reset after the open and read before the close, so the counts cover fltInfo alone.
  HostResetCounters();
  const int32_t result = fltInfo(&request);
  HostCounters c;
  HostGetCounters(&c);
  KernelFileClose(request.fileHandle);
  Require(result == 0 || result == 1, "result is 0 or 1");
  Require(c.reads <= 3 && c.opens == 0 && c.closes == 0, "at most three reads, no open or close");
  if (result == 1) {
    Require(info.width >= 0 && info.height >= 0, "non-negative size");
    // Whatever page was asked for, the one reported must exist; info starts zeroed, so a page
    // number left unset fails as 0.
    const bool paged = info.format == FMT_ICO || info.format == FMT_CUR;
    Require(!paged || (info.pageNumber >= 1 && info.pageNumber <= info.pageCount), "page within the directory");
  }
  return 0;
}
