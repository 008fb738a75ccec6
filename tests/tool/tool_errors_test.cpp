// Failures of a batch's jobs: each names its file once, whether the job
// named one, named none, or threw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace {

using namespace bmpf_tool;

TEST(RunJobs, EveryFailureNamesItsFileOnce) {
  const std::vector<std::string> inputs = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
  const std::vector<Error> failures = RunJobs(inputs, 2, [](size_t i) -> Error {
    switch (i) {
      case 0: return {"", "page 2: no pixel data"};  // words with a colon, no file
      case 1: return {"out/b.png", "write failed", 5};
      case 2: throw std::runtime_error("x: y");
      default: return {};
    }
  });
  std::vector<std::string> texts;
  for (const Error& e : failures) texts.push_back(e.Text());
  const std::vector<std::string> want = {"a.bmp: page 2: no pixel data", "out/b.png: write failed (code 5)",
                                         "c.bmp: failed: x: y"};
  EXPECT_EQ(texts, want);
}

}  // namespace
