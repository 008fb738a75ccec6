// Runs fltLoad on fixture files through the kernel stand-in and records every
// row the module delivers.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "bitmap_files.h"
#include "imgkernel_host.h"
#include "temp_files.h"

namespace bmpf_test {

struct DeliveredRow {
  std::vector<uint8_t> bytes;  // the row, as long as the file's row
  uint32_t flags = 0;
  int32_t index = 0;
  bool maskKept = false;  // the stand-in held the mask when the row came
};

// How to load: everything a LoadRequest carries that tests vary.
struct LoadOptions {
  int32_t page = 1;
  uint32_t readBufferSize = 4096;
  int32_t format = 0;                             // 0: what fltInfo says; else the record's format (headerless codes)
  int32_t bitsPerPixel = 0;                       // 0: the file's depth from fltInfo
  int32_t width = 0, height = 0, colorCount = 0;  // headerless loads: the record's description
  int32_t colorOrder = 0;
  uint32_t recordFlags = 0;
  int32_t bandOnly = 0, bandFirstRow = 0, bandTopOffset = 0, bandRowCount = 0;
  int32_t useDataOffset = 0;
  uint32_t dataOffset = 0, loadFlags = 0, redMask = 0, greenMask = 0, blueMask = 0;
  const uint8_t* palette = nullptr;  // 1024 bytes for LOADF_PALETTE
  int32_t failAllocation = 0;        // > 0: that KernelMemAlloc of fltLoad fails (1 = its first)
  int32_t failSeek = 0;              // > 0: that KernelFileSeek of fltLoad fails
  int32_t stopAfter = 0;             // > 0: the callback answers stopValue on that row (1-based)
  int32_t stopValue = 0;
};

struct LoadOutcome {
  int32_t result = 0;
  BitmapRecord bitmap;
  std::vector<DeliveredRow> rows;
  std::vector<uint8_t> palette;  // entries of the bitmap's palette, 4 bytes each
  std::vector<uint8_t> mask;     // the mask the stand-in kept, if any
  int32_t requestPage = 0;
  HostCounters counters;  // during the load; live counts after the release
  HostCounters afterRelease;
};

struct Recorder {
  const LoadOptions* options;
  std::vector<DeliveredRow>* rows;
};

// The row length the module delivers: 0 for depths no file has.
inline uint32_t StrideOf(const BitmapRecord* b, int32_t fileWidth) {
  const int32_t d = b->bitsPerPixel;
  if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) return 0;
  return ((static_cast<uint32_t>(fileWidth) * static_cast<uint32_t>(b->bitsPerPixel) + 31) / 32) * 4;
}

// The stand-in's row callback, plus a record of what came.
inline int32_t BMPF_CALL RecordRow(FileInfoRecord* info, BitmapRecord* b, const uint8_t* row, uint32_t flags,
                                   int32_t index, int32_t count, void* data) {
  Recorder* r = static_cast<Recorder*>(data);
  DeliveredRow d;
  const uint32_t stride = StrideOf(b, info->width);
  d.bytes.assign(row, row + stride);
  d.flags = flags;
  d.index = index;
  d.maskKept = HostBitmapMask(b) != nullptr;
  r->rows->push_back(d);
  if (r->options->stopAfter > 0 && static_cast<int32_t>(r->rows->size()) == r->options->stopAfter) {
    return r->options->stopValue;
  }
  (void)count;
  return 1;
}

inline LoadOutcome RunLoadOnFile(const std::string& path, const LoadOptions& o = LoadOptions()) {
  LoadOutcome out;
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  if (o.format == 0) {
    const int32_t h = KernelFileOpen(path.c_str(), KFILE_BINARY, KFILE_PERM_READ);
    InfoRequest ask;
    memset(&ask, 0, sizeof ask);
    ask.fileHandle = h;
    ask.fileInfo = &info;
    ask.pageNumber = o.page;
    fltInfo(&ask);
    if (h >= 0) KernelFileClose(h);
  } else {
    info.format = o.format;
    info.width = o.width;
    info.height = o.height;
  }
  BitmapRecord b;
  memset(&b, 0, sizeof b);
  b.bitsPerPixel = o.bitsPerPixel ? o.bitsPerPixel : info.bitsPerPixel;
  b.colorOrder = o.colorOrder;
  b.flags = o.recordFlags;
  b.xResolution = b.yResolution = 0x7F7F7F7F;
  if (o.format != 0 || (o.recordFlags & 1)) {
    KernelBitmapInit(&b, o.width, o.height, b.bitsPerPixel);
    b.colorCount = o.colorCount;
    b.flags = o.recordFlags;
    b.colorOrder = o.colorOrder;
  }
  LoadRequest request;
  memset(&request, 0, sizeof request);
  Recorder recorder{&o, &out.rows};
  request.fileName = path.c_str();
  request.bitmap = &b;
  request.rowCallback = RecordRow;
  request.callbackData = &recorder;
  request.readBufferSize = o.readBufferSize;
  request.bandOnly = o.bandOnly;
  request.bandFirstRow = o.bandFirstRow;
  request.bandTopOffset = o.bandTopOffset;
  request.bandRowCount = o.bandRowCount;
  request.fileInfo = &info;
  request.useDataOffset = o.useDataOffset;
  request.dataOffset = o.dataOffset;
  request.loadFlags = o.loadFlags;
  if (o.palette) memcpy(request.palette, o.palette, sizeof request.palette);
  request.redMask = o.redMask;
  request.greenMask = o.greenMask;
  request.blueMask = o.blueMask;
  request.pageNumber = o.page;
  HostResetCounters();
  if (o.failAllocation > 0) HostFailAllocation(o.failAllocation);
  if (o.failSeek > 0) HostFailSeek(o.failSeek);
  out.result = fltLoad(&request);
  HostClearFaults();
  HostGetCounters(&out.counters);
  out.requestPage = request.pageNumber;
  int32_t entries = 0;
  const uint8_t* p = HostPaletteEntries(b.paletteHandle, &entries);
  if (p) out.palette.assign(p, p + 4 * entries);
  const uint8_t* m = HostBitmapMask(&b);
  if (m) out.mask.assign(m, m + static_cast<size_t>((b.width + 31) / 32 * 4) * static_cast<uint32_t>(b.height));
  out.bitmap = b;
  KernelBitmapFree(&b);
  HostGetCounters(&out.afterRelease);
  return out;
}

inline LoadOutcome RunLoad(const Bytes& file, const LoadOptions& o = LoadOptions()) {
  TempDir dir;
  return RunLoadOnFile(dir.Write("load.bin", file), o);
}

// A Windows bitmap with a 40-byte header, `palette` entries of 4 bytes (or
// none) and the given pixel bytes.
inline Bytes Windows40(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, const Bytes& palette,
                       const Bytes& pixels, uint32_t colorsUsed = 0) {
  return BitmapFile(InfoHeader(InfoFields{40, w, h, bpp, compression, 0, 0, 0, colorsUsed}),
                    Bytes(palette).Append(pixels));
}

// A grey palette of n entries: entry i is (i, i, i).
inline Bytes GreyPalette(uint32_t n) {
  Bytes p;
  for (uint32_t i = 0; i < n; ++i) p.U8(i).U8(i).U8(i).U8(0);
  return p;
}

inline std::vector<uint8_t> V(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }

}  // namespace bmpf_test
