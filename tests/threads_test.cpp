// Loads and saves on several threads at once give what each gives alone: the
// module's only shared state, the call table it refills on every load and
// save, is guarded so no refill races another (checked under valgrind's DRD too).
#include <gtest/gtest.h>

#include <string.h>

#include <thread>

#include "host_load.h"
#include "host_save.h"
#include "support/temp_files.h"

using namespace bmpf_test;

namespace {

constexpr int kThreads = 4, kRounds = 6;

struct SaveCase {
  int32_t format, bits;
};
const SaveCase kSaves[] = {{FMT_BMP, 24}, {FMT_BMP_RLE, 8}, {FMT_ICO, 4}, {FMT_OS2, 8}, {FMT_CUR, 1}};

// A 40 x 30 picture of four colours with a transparent corner.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rgba(40 * 30 * 4);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = &rgba[(y * 40 + x) * 4];
      const int c = (x / 10 + y / 10) % 4;
      p[0] = c & 1 ? 255 : 0;
      p[1] = c & 2 ? 255 : 0;
      p[2] = 64;
      p[3] = x < 5 && y < 5 ? 0 : 255;
    }
  }
  return rgba;
}

// Loads a file and returns its pixels as RGBA, or empty when it fails.
std::vector<uint8_t> LoadRgba(const std::string& path) {
  BitmapRecord bitmap;
  FileInfoRecord info;
  if (HostLoadFile(path.c_str(), 1, &bitmap, &info) != 1) return {};
  std::vector<uint8_t> rgba(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
  HostBitmapToRgba(&bitmap, rgba.data());
  KernelBitmapFree(&bitmap);
  return rgba;
}

TEST(Threads, LoadsAndSavesAtOnceGiveWhatEachGivesAlone) {
  TempDir dir;
  const std::vector<uint8_t> picture = Picture();
  BitmapRecord source;
  ASSERT_EQ(HostBitmapFromRgba(&source, picture.data(), 40, 30), 1);

  std::vector<std::vector<uint8_t>> savedAlone, loadedAlone;
  for (size_t i = 0; i < std::size(kSaves); ++i) {
    const std::string path = dir.Path("alone-" + std::to_string(i));
    ASSERT_EQ(HostSaveFile(path.c_str(), &source, kSaves[i].format, kSaves[i].bits, 0, -1), 1);
    savedAlone.push_back(ReadWholeFile(path));
    loadedAlone.push_back(LoadRgba(path));
    ASSERT_FALSE(loadedAlone.back().empty());
  }

  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const size_t i = static_cast<size_t>(t + round) % std::size(kSaves);
        const std::string path = dir.Path("thread-" + std::to_string(t) + "-" + std::to_string(round));
        if (HostSaveFile(path.c_str(), &source, kSaves[i].format, kSaves[i].bits, 0, -1) != 1) ++mismatches[t];
        if (ReadWholeFile(path) != savedAlone[i]) ++mismatches[t];
        if (LoadRgba(dir.Path("alone-" + std::to_string(i))) != loadedAlone[i]) ++mismatches[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  KernelBitmapFree(&source);
}

}  // namespace
