// Runs fltInfo on a fixture file through the kernel stand-in.
#pragma once

#include <string.h>

#include <string>

#include "bitmap_files.h"
#include "imgkernel_host.h"
#include "temp_files.h"

namespace bmpf_test {

constexpr int32_t kUntouched = 0x7F7F7F7F;  // what every record field holds before the call

struct InfoOutcome {
  int32_t result = 0;
  FileInfoRecord info;
  int32_t requestPage = 0;  // the request's pageNumber after the call
  int32_t reads = 0;        // KernelFileRead calls made
  int32_t opensAndCloses = 0;
  int32_t callTableFills = 0;
};

inline InfoOutcome RunInfoOnFile(const std::string& path, int32_t page = 1) {
  InfoOutcome out;
  memset(&out.info, 0x7F, sizeof out.info);
  const int32_t handle = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &out.info;
  request.pageNumber = page;
  HostResetCounters();
  out.result = fltInfo(&request);
  HostCounters c;
  HostGetCounters(&c);
  out.reads = c.reads;
  out.opensAndCloses = c.opens + c.closes;
  out.callTableFills = c.callTableFills;
  out.requestPage = request.pageNumber;
  KernelFileClose(handle);
  return out;
}

inline InfoOutcome RunInfo(const Bytes& file, int32_t page = 1) {
  TempDir dir;
  return RunInfoOnFile(dir.Write("probe.bin", file), page);
}

inline std::string CompressionName(const FileInfoRecord& info) {
  return std::string(info.compressionName, strnlen(info.compressionName, sizeof info.compressionName));
}

}  // namespace bmpf_test
