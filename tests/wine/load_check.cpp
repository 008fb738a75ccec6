// Loads every page of the files named on the command line through the
// module with the stand-in's row callback, three ways (no read-ahead buffer
// to be had, a 4096-byte one, a band of rows), and prints one line per load:
// the result, the bitmap record's fields, a hash of its palette, of every
// delivered row (with its index and flags) and of the icon mask. Built for Linux and for
// Windows: the two builds must print the same lines. On Windows the module is
// loaded as a host loads it, fltInfo and fltLoad by ordinals 100 and 101.
#if defined(_WIN32)
#include <windows.h>
#endif
#include <stdio.h>
#include <string.h>

#include <string>

#include "imgkernel_host.h"

namespace {

typedef int32_t(BMPF_CALL* InfoEntry)(InfoRequest*);
typedef int32_t(BMPF_CALL* LoadEntry)(LoadRequest*);

InfoEntry g_info = nullptr;
LoadEntry g_load = nullptr;

// The module's fltInfo and fltLoad.
bool FindEntries() {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA("bmpfilter.dll");
  if (!module) return false;
  g_info = reinterpret_cast<InfoEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(100))));
  g_load = reinterpret_cast<LoadEntry>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(101))));
#else
  g_info = fltInfo;
  g_load = fltLoad;
#endif
  return g_info && g_load;
}

// 32-bit FNV-1a.
uint32_t Hash(const uint8_t* bytes, size_t count) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// What a load's row callback hears before the stand-in stores the row: each
// row's index, flags and hash, as text in which a run of equal rows with
// consecutive indices is one entry ("first-last/flags:hash").
struct Listener {
  HostLoadTarget target;
  std::string rows;
  bool pending = false;  // a run not yet written to rows
  int32_t first = 0, last = 0;
  uint32_t flags = 0, hash = 0;

  void Hear(int32_t index, uint32_t rowFlags, uint32_t rowHash) {
    if (pending && index == last + 1 && rowFlags == flags && rowHash == hash) {
      last = index;
      return;
    }
    Flush();
    pending = true;
    first = last = index;
    flags = rowFlags;
    hash = rowHash;
  }
  void Flush() {
    if (!pending) return;
    char text[48];
    if (first == last) {
      snprintf(text, sizeof text, " %d/%x:%08x", first, flags, hash);
    } else {
      snprintf(text, sizeof text, " %d-%d/%x:%08x", first, last, flags, hash);
    }
    rows += text;
    pending = false;
  }
};

int32_t BMPF_CALL HashRow(FileInfoRecord* fileInfo, BitmapRecord* bitmap, const uint8_t* row, uint32_t flags,
                          int32_t rowIndex, int32_t rowCount, void* callbackData) {
  Listener* listener = static_cast<Listener*>(callbackData);
  const size_t bytes = (static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->bitsPerPixel) + 7) / 8;
  listener->Hear(rowIndex, flags, Hash(row, bytes));
  return HostRowCallback(fileInfo, bitmap, row, flags, rowIndex, rowCount, &listener->target);
}

enum class Way { kNoBuffer, kBuffer, kBand };
// Under 1024 bytes and no row's length (those are multiples of 4).
constexpr uint32_t kRefusedBufferSize = 1001;
const char* const kWayNames[] = {"unbuffered", "buffered", "band"};

// Loads one page one way and prints its line.
void LoadAndPrint(const char* path, const FileInfoRecord& known, int32_t page, Way way) {
  FileInfoRecord info = known;
  BitmapRecord bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.bitsPerPixel = info.bitsPerPixel;
  LoadRequest request;
  memset(&request, 0, sizeof request);
  Listener listener;
  listener.target = {&request, 0, 0};
  request.fileName = path;
  request.bitmap = &bitmap;
  request.rowCallback = HashRow;
  request.callbackData = &listener;
  // A read-ahead size the stand-in refuses: one try, then direct reads.
  request.readBufferSize = way == Way::kNoBuffer ? kRefusedBufferSize : 4096;
  request.fileInfo = &info;
  request.pageNumber = page;
  if (way == Way::kBand) {
    // The middle half of the rows, seen from either end of the file, or
    // as many of them as 32 MiB hold: a band load holds its band, and
    // storage near the stand-in's 1 GiB cap is had on one system and not
    // on the other.
    const uint32_t stride = (static_cast<uint32_t>(info.width) * static_cast<uint32_t>(info.bitsPerPixel) + 31) / 32 * 4;
    const int32_t most = stride > 0 && (32u << 20) / stride > 0 ? static_cast<int32_t>((32u << 20) / stride) : 1;
    const int32_t half = info.height / 2 > 0 ? info.height / 2 : 1;
    request.bandOnly = 1;
    request.bandRowCount = half < most ? half : most;
    request.bandFirstRow = (info.height - request.bandRowCount) / 2;
    request.bandTopOffset = request.bandFirstRow;
  }
  if (way == Way::kNoBuffer) HostFailAllocationsOfSize(kRefusedBufferSize);
  const int32_t result = g_load(&request);
  HostClearFaults();
  listener.Flush();

  int32_t colors = 0;
  const uint8_t* palette = HostPaletteEntries(bitmap.paletteHandle, &colors);
  const uint8_t* mask = HostBitmapMask(&bitmap);
  const size_t maskBytes = (static_cast<size_t>(bitmap.width) + 31) / 32 * 4 * static_cast<size_t>(bitmap.height);
  printf("%s page %d %s: result %d size %dx%d bits %d stride %d colors %d order %d/%d res %d %d", path, page,
         kWayNames[static_cast<int>(way)], result, bitmap.width, bitmap.height, bitmap.bitsPerPixel, bitmap.bytesPerRow,
         bitmap.colorCount, bitmap.rowOrder, bitmap.colorOrder, bitmap.xResolution, bitmap.yResolution);
  printf(" palette %08x mask %08x rows%s\n", palette ? Hash(palette, static_cast<size_t>(colors) * 4) : 0,
         mask ? Hash(mask, maskBytes) : 0, listener.rows.c_str());
  KernelBitmapFree(&bitmap);
}

// What fltInfo says of a page; its result.
int32_t Describe(const char* path, int32_t page, FileInfoRecord* info) {
  memset(info, 0, sizeof *info);
  InfoRequest ask;
  memset(&ask, 0, sizeof ask);
  ask.fileHandle = KernelFileOpen(path, KFILE_BINARY, KFILE_PERM_READ);
  if (ask.fileHandle < 0) return BMPF_ERR_OPEN;
  ask.fileInfo = info;
  ask.pageNumber = page;
  const int32_t result = g_info(&ask);
  KernelFileClose(ask.fileHandle);
  return result;
}

// Every page of a file, every way.
void CheckFile(const char* path) {
  FileInfoRecord info;
  const int32_t known = Describe(path, 1, &info);
  if (known != BMPF_OK) {
    printf("%s: info %d\n", path, known);
    return;
  }
  const bool paged = info.format == FMT_ICO || info.format == FMT_CUR;
  const int32_t pages = paged ? info.pageCount : 1;
  for (int32_t page = 1; page <= pages; ++page) {
    if (page > 1 && Describe(path, page, &info) != BMPF_OK) {
      printf("%s page %d: info refused\n", path, page);
      continue;
    }
    for (Way way : {Way::kNoBuffer, Way::kBuffer, Way::kBand}) LoadAndPrint(path, info, page, way);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!FindEntries()) {
    fprintf(stderr, "cannot find the module's fltInfo and fltLoad\n");
    return 1;
  }
  for (int i = 1; i < argc; ++i) CheckFile(argv[i]);
  HostCounters counters;
  HostGetCounters(&counters);
  if (counters.openFiles != 0 || counters.liveBitmaps != 0) {
    fprintf(stderr, "left open: %d files, %d bitmaps\n", counters.openFiles, counters.liveBitmaps);
    return 1;
  }
  return 0;
}
