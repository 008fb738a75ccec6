// A host that defines the kernel's file operations itself is served by its
// own: the module's kernel symbols bind at load time, to this program first.
#include <gtest/gtest.h>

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
