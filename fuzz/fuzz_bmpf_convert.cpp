// `bmpf convert` of every page of one input held in memory, to PNG and to
// BMP, written to memory: each page loads or is refused in words, and every
// page that loads is written (a limit of 2^16 pixels keeps runs short).
#include "fuzz_input.h"
#include "report/messages.h"
#include "pixels/pixel_limit.h"
#include "read/input_image.h"
#include "write/png_write.h"
#include "write/save_output.h"

namespace {

constexpr int32_t kMostPages = 8;

// Writes one loaded page; "" or what went wrong.
std::string WritePage(const bmpf_tool::Input& input, int32_t page, bool bmp, const char* out) {
  using namespace bmpf_tool;
  SourceImage image;
  const std::string error = LoadInputSource(input, page, &image);
  if (!error.empty()) return "";  // refused in words: that is an answer
  if (!bmp) return WritePng(out, image);
  return SaveImage(out, image, FMT_BMP, DefaultDepth(FMT_BMP, image), 0, -1);
}

}  // namespace

// Longer inputs only make longer directories and images, not new code.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  bmpf_fuzz::DefaultMaxLen(argc, argv, 64 * 1024);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  static bmpf_fuzz::MemoryFile* in = new bmpf_fuzz::MemoryFile;
  static bmpf_fuzz::MemoryFile* out = new bmpf_fuzz::MemoryFile;
  SetQuiet(true);
  SetPixelLimit(uint64_t{1} << 16);
  in->Reset(data, size);
  Input input;
  if (!input.Open(in->path()).empty()) return 0;
  std::string why;
  const int32_t pages = CountInputPages(input, &why);
  Require((pages == 0) != why.empty(), "pages, or words why none");
  for (int32_t page = 1; page <= pages && page <= kMostPages; ++page) {
    for (const bool bmp : {false, true}) {
      out->Reset(nullptr, 0);
      Require(WritePage(input, page, bmp, out->path()).empty(), "a page that loads is written");
    }
  }
  return 0;
}
