// One way for the tool, the tests and the benches to load a file through the
// module: fltInfo, then fltLoad with the stand-in's row callback.
#pragma once

#include <stdint.h>

#include "imgkernel_host.h"

// Read-ahead buffer asked of the row reader: large enough that the file is
// read in few calls, small enough to stay in the processor's cache.
constexpr uint32_t kHostReadBufferSize = 256 * 1024;

// A band of a load: stored rows [first, first + count) of a bitmap of
// `height` rows, whichever way up the file stores them.
struct HostBand {
  uint32_t first = 0, count = 0, height = 0;
};

// fltLoad of page `page` of a file that fltInfo has described in *info, into
// *bitmap (set up by the load at the file's own depth); with `band`, that
// band's rows only. Returns fltLoad's code, and in *rowsStored (when given)
// the rows the stand-in stored. On failure nothing is left to release.
int32_t HostLoadDescribedFile(const char* path, int32_t page, FileInfoRecord* info, const HostBand* band,
                              BitmapRecord* bitmap, int32_t* rowsStored = nullptr);

// Loads page `page` (icons and cursors, from 1) of a file into *bitmap, which
// the load sets up; *info receives what fltInfo said. Returns 1, 0 when the
// file is not one of the module's, -10 when it cannot be opened, or fltLoad's
// code. On failure nothing is left to release; on success release the bitmap
// with KernelBitmapFree.
int32_t HostLoadFile(const char* path, int32_t page, BitmapRecord* bitmap, FileInfoRecord* info);
