// One way for the tool, the tests and the benches to save through the
// module with the stand-in's save callbacks.
#pragma once

#include <stdint.h>

#include "imgkernel_host.h"

// Fills a save request for fltSave: the stand-in's three save callbacks, the
// file, the source bitmap, format code, depth, page options (PAGEOPT_*) and
// page (-1: none); every other byte 0.
void HostInitSaveRequest(SaveRequest* request, const char* path, BitmapRecord* source, int32_t format,
                         int32_t bitsPerPixel, uint32_t pageOptions, int32_t pageNumber);

// Saves `source` to `path` with fltSave; its result.
int32_t HostSaveFile(const char* path, BitmapRecord* source, int32_t format, int32_t bitsPerPixel, uint32_t pageOptions,
                     int32_t pageNumber);

// The same, a reduction to a palette mapped as `how` says (null: a palette
// chosen for the image, undithered).
int32_t HostSaveFileReduced(const char* path, BitmapRecord* source, int32_t format, int32_t bitsPerPixel,
                            uint32_t pageOptions, int32_t pageNumber, const HostReduction* how);
