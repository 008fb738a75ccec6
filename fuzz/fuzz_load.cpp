// fltLoad on any bytes, through the stand-in's row callback and mask
// receiver. The last input byte picks the page, a band, a small read-ahead
// buffer or a headerless format. Aborts on a result outside the documented
// codes or on anything left open or allocated.
#include <string.h>

#include "fuzz_input.h"
#include "host_load.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 22;  // larger images are skipped, not loaded
constexpr int32_t kMaxWidth = 1 << 16;
constexpr int32_t kMaxHeight = 1 << 16;  // every row is delivered, even of a zero-width image

bool IsLoadResult(int32_t r) {
  switch (r) {
    case 1:
    case -1:
    case -4:
    case -7:
    case -9:
    case -10:
    case -27: return true;
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  if (size < 2) return 0;
  const uint8_t options = data[size - 1];
  const bmpf_fuzz::MemoryFile& file = bmpf_fuzz::InputFile(data, size - 1);

  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  InfoRequest ask;
  memset(&ask, 0, sizeof ask);
  ask.fileHandle = KernelFileOpen(file.path(), KFILE_BINARY, KFILE_PERM_READ);
  ask.fileInfo = &info;
  ask.pageNumber = (options & 7) - 1;
  const int32_t known = fltInfo(&ask);
  KernelFileClose(ask.fileHandle);
  if (known != 1 || info.width > kMaxWidth || info.height > kMaxHeight ||
      static_cast<int64_t>(info.width) * info.height > kMaxPixels)
    return 0;

  BitmapRecord bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.bitsPerPixel = info.bitsPerPixel;
  static LoadRequest request;
  memset(&request, 0, sizeof request);
  HostLoadTarget target = {&request, 0, 0};
  request.fileName = file.path();
  request.bitmap = &bitmap;
  request.rowCallback = HostRowCallback;
  request.callbackData = &target;
  request.readBufferSize = (options & 0x10) ? 5 + (options >> 5) : 4096;
  request.fileInfo = &info;
  request.pageNumber = (options & 7) - 1;
  if (options & 0x08) {  // a band within the image
    request.bandOnly = 1;
    request.bandRowCount = info.height / 2;
    request.bandFirstRow = info.height / 4;
    request.bandTopOffset = info.height / 4;
  }
  if ((options & 0xE0) == 0xE0) {  // the same bytes as headerless bits
    static const int32_t kHeaderless[4] = {FMT_DIB_RAW, FMT_DIB_RLE4, FMT_DIB_RLE8, FMT_DIB_BITFIELDS};
    info.format = kHeaderless[options & 3];
    KernelBitmapInit(&bitmap, info.width, info.height, info.bitsPerPixel);
    request.useDataOffset = 1;
    request.dataOffset = 14;
    request.loadFlags = LOADF_MASKS;
    request.redMask = 0xF800;
    request.greenMask = 0x07E0;
    request.blueMask = 0x001F;
  }

  HostCounters before;
  HostGetCounters(&before);
  const int32_t result = fltLoad(&request);
  KernelBitmapFree(&bitmap);
  HostCounters after;
  HostGetCounters(&after);
  Require(IsLoadResult(result), "a documented load result");
  Require(after.openFiles == before.openFiles, "every file closed");
  Require(after.liveBlocks == before.liveBlocks, "every block freed");
  Require(after.liveBitmaps == before.liveBitmaps, "every bitmap freed");
  Require(after.livePalettes == before.livePalettes, "every palette released");
  return 0;
}
