// A host that defines the kernel's file operations itself is served by its
// own: the module's kernel symbols bind at load time, to this program first.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string.h>

#include "bmpfilter_kernel.h"
#include "support/bitmap_files.h"

using namespace bmpf_test;

namespace {

constexpr int32_t kOwnHandle = 4242;
const Bytes kFile = BitmapFile(CoreHeader(17, 5, 4), Bytes().Zeros(48));
size_t g_position = 0;
int g_seeks = 0, g_reads = 0;

}  // namespace

extern "C" int32_t BMPF_CALL KernelFileSeek(int32_t handle, int32_t offset, int32_t origin) {
  ++g_seeks;
  if (handle != kOwnHandle || origin != KSEEK_SET || offset < 0) return -1;
  g_position = static_cast<size_t>(offset);
  return offset;
}

extern "C" int32_t BMPF_CALL KernelFileRead(int32_t handle, void* buffer, uint32_t count) {
  ++g_reads;
  if (handle != kOwnHandle || g_position >= kFile.size()) return 0;
  const size_t n = std::min<size_t>(count, kFile.size() - g_position);
  memcpy(buffer, kFile.data() + g_position, n);
  g_position += n;
  return static_cast<int32_t>(n);
}

// Records the count of every palette made, and hands it on to the stand-in.
int32_t g_palette_count = -1;
extern "C" uint32_t BMPF_CALL KernelPaletteCreate(const void* entries, int32_t count) {
  g_palette_count = count;
  using Create = uint32_t(BMPF_CALL*)(const void*, int32_t);
  static const Create standIn = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "KernelPaletteCreate"));
  return standIn(entries, count);
}

TEST(OwnKernel, FltInfoCallsTheHostsFileOperations) {
  FileInfoRecord info;
  memset(&info, 0, sizeof info);
  InfoRequest request;
  memset(&request, 0, sizeof request);
  request.fileHandle = kOwnHandle;
  request.fileInfo = &info;
  ASSERT_EQ(fltInfo(&request), 1);
  EXPECT_EQ(g_seeks, 1);
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(info.format, FMT_OS2);
  EXPECT_EQ(info.width, 17);
  EXPECT_EQ(info.height, 5);
}

// Headerless bits take the palette size from the caller's record; the
// module's table has 256 entries, so the kernel is never asked for more.
TEST(OwnKernel, HeaderlessPaletteNeverExceedsTheTable) {
  const char* path = "/dev/null";
  for (const int32_t asked : {16, 256, 1000, -3}) {
    SCOPED_TRACE(asked);
    BitmapRecord bitmap;
    memset(&bitmap, 0, sizeof bitmap);
    bitmap.width = 4;
    bitmap.height = 2;
    bitmap.bitsPerPixel = 8;
    bitmap.colorCount = asked;
    FileInfoRecord info;
    memset(&info, 0, sizeof info);
    info.format = FMT_DIB_RAW;
    static LoadRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path;
    request.bitmap = &bitmap;
    request.rowCallback = [](FileInfoRecord*, BitmapRecord*, const uint8_t*, uint32_t, int32_t, int32_t,
                             void*) -> int32_t { return 1; };
    request.readBufferSize = 4096;
    request.fileInfo = &info;
    g_palette_count = -1;
    fltLoad(&request);  // the palette is made before the file is read, whatever this host's files answer
    EXPECT_EQ(g_palette_count, asked < 0 ? 0 : asked > 256 ? 256 : asked);
  }
}
