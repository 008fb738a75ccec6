// fltInfo over every file of the shared conformance corpus: it answers 0 or
// 1 for each, on every page of icons and cursors, and never faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/info_runner.h"

using namespace bmpf_test;

TEST(CorpusInfo, EveryFileAnswersZeroOrOne) {
  const std::filesystem::path root = BMPF_CORPUS_DIR;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  int files = 0, recognised = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    const InfoOutcome first = RunInfoOnFile(entry.path().string(), 1);
    ASSERT_TRUE(first.result == 0 || first.result == 1) << "have " << first.result;
    EXPECT_LE(first.reads, 3);
    if (first.result != 1) continue;
    ++recognised;
    EXPECT_GT(first.info.height, -1);
    const bool paged = first.info.format == FMT_ICO || first.info.format == FMT_CUR;
    for (int32_t page = 2; paged && page <= first.info.pageCount; ++page) {
      const InfoOutcome more = RunInfoOnFile(entry.path().string(), page);
      ASSERT_TRUE(more.result == 0 || more.result == 1);
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_GT(recognised, files / 2);
}
