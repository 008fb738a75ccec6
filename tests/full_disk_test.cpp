// Saves and edits on a file system that fills up: a small tmpfs mounted for
// the test (root only; without it the program says why and exits 77, which
// ctest counts as a skip). Every failure must be seen, by the call's result
// or by the thread's file error.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_save.h"
#include "support/save_runner.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

constexpr int kSkipped = 77;

std::string g_mount;  // the tmpfs, 256 KiB

// A bitmap of w x h opaque pixels that do not repeat in runs.
struct Source {
  BitmapRecord bitmap;
  Source(int32_t w, int32_t h) {
    std::vector<uint8_t> rgba(size_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 2654435761u >> 13);
    EXPECT_EQ(HostBitmapFromRgba(&bitmap, rgba.data(), w, h), 1);
  }
  ~Source() { KernelBitmapFree(&bitmap); }
};

// Fills the file system up to `leave` free bytes with a file of its own.
void FillLeaving(const std::string& filler, size_t leave) {
  FILE* f = fopen(filler.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<char> block(4096, 'x');
  while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
  }
  fclose(f);
  ASSERT_EQ(truncate(filler.c_str(), static_cast<off_t>(std::filesystem::file_size(filler) - leave)), 0);
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override { HostTakeFileError(); }
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(g_mount)) std::filesystem::remove(entry.path());
  }
  std::string Path(const char* name) const { return g_mount + "/" + name; }
};

// A new file larger than the disk: whether the module's own writes or only
// the final flush meet the full disk, the failure shows.
TEST_F(FullDisk, NewFileLargerThanTheDisk) {
  struct Case {
    const char* name;
    int32_t width, height, format, bits;
    int32_t result;  // what the module can see: the flush at close is past it
  };
  const Case cases[] = {
      {"a file the write buffer holds whole", 400, 400, FMT_BMP, 24, 1},
      {"a file that goes out while it is written", 1000, 600, FMT_BMP, 24, -5},
      {"run-length data", 700, 700, FMT_BMP_RLE, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source(c.width, c.height);
    const LiveCounts live = Live();
    EXPECT_EQ(HostSaveFile(Path("new.bmp").c_str(), &source.bitmap, c.format, c.bits, 0, -1), c.result);
    EXPECT_EQ(HostTakeFileError(), -5);
    EXPECT_TRUE(Live() == live);
    std::filesystem::remove(Path("new.bmp"));
  }
}

// Inserting a page into an icon when the disk has too little room left
// (this once answered 1 and left the icon cut short).
TEST_F(FullDisk, InsertIntoAnIconOnAFullDisk) {
  Source small(64, 64), large(128, 128);
  const std::string icon = Path("x.ico");
  ASSERT_EQ(HostSaveFile(icon.c_str(), &small.bitmap, FMT_ICO, 24, 0, -1), 1);
  ASSERT_EQ(HostTakeFileError(), 0);
  FillLeaving(Path("filler"), 16 * 1024);
  const int32_t rc = HostSaveFile(icon.c_str(), &large.bitmap, FMT_ICO, 24, PAGEOPT_INSERT, 2);
  const int32_t error = HostTakeFileError();
  EXPECT_TRUE(rc == -5 || (rc == 1 && error == -5)) << rc;
  EXPECT_EQ(error, -5);
}

// A disk with room again takes the same save, and nothing is left over.
TEST_F(FullDisk, RoomAgainSavesCleanly) {
  Source source(100, 100);
  EXPECT_EQ(HostSaveFile(Path("ok.bmp").c_str(), &source.bitmap, FMT_BMP, 24, 0, -1), 1);
  EXPECT_EQ(HostTakeFileError(), 0);
  EXPECT_EQ(std::filesystem::file_size(Path("ok.bmp")), 54u + 100u * 300u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TempDir dir;
  g_mount = dir.Path("tmpfs");
  std::filesystem::create_directory(g_mount);
  if (mount("tmpfs", g_mount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
    printf("SKIPPED: cannot mount a small tmpfs for the full-disk tests (%s; needs root)\n", strerror(errno));
    return kSkipped;
  }
  const int rc = RUN_ALL_TESTS();
  umount(g_mount.c_str());
  return rc;
}
