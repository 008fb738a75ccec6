// The PNG encoder's file sink writes its file from the start: a new file,
// an empty one, or one that held more bytes than it writes.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png/png_sink.h"
#include "support/temp_files.h"

namespace {

using bmpf_test::ReadWholeFile;
using bmpf_test::TempDir;

TEST(FileSink, WritesFromTheStartOverWhatWasThere) {
  TempDir dir;
  const std::vector<uint8_t> written = {9, 8, 7};
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> before;  // none: no file
  };
  const Case cases[] = {{"no file", std::nullopt},
                        {"an empty file", std::vector<uint8_t>()},
                        {"a longer file", std::vector<uint8_t>(70000, 0x55)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(std::string(c.name) + ".png");
    if (c.before) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.before->data()), static_cast<std::streamsize>(c.before->size()));
    }
    png_codec::FileSink sink(path);
    ASSERT_EQ(sink.Open(), "");
    ASSERT_TRUE(sink.Write(written.data(), written.size()));
    EXPECT_EQ(sink.Close(), "");
    EXPECT_EQ(ReadWholeFile(path), written);
  }
}

}  // namespace
