// `bmpf convert` of every page of one input held in memory, to PNG and to
// BMP, written to memory: each page loads or is refused in words, and every
// page that loads is written (a limit of 2^16 pixels keeps runs short). A
// bitmap that converts a band at a time is also written so, in small
// bands, and its bitmap must be the held conversion's, byte for byte.
#include "fuzz_input.h"
#include "report/messages.h"
#include "pixels/pixel_limit.h"
#include "read/band_rows.h"
#include "read/input_image.h"
#include "save/png_from_image.h"
#include "save/bitmap_save.h"
#include "save/band_saves.h"

namespace {

constexpr int32_t kMostPages = 8;

// Writes one loaded page; "" or what went wrong.
std::string WritePage(const bmpf_tool::Input& input, int32_t page, bool bmp, const char* out) {
  using namespace bmpf_tool;
  SourceImage image;
  const std::string error = LoadInputSource(input, page, Switches{true}, &image);
  if (!error.empty()) return "";  // refused in words: that is an answer
  if (!bmp) return WritePng(out, image);
  return SaveImage(out, image, FMT_BMP, DefaultDepth(FMT_BMP, image), 0, -1);
}

// Page 1 a band at a time where convert takes it so: once its first band
// loads, it must be written, and a bitmap as the held image writes it.
void CheckStreamed(const bmpf_tool::Input& input, bmpf_fuzz::MemoryFile* held, bmpf_fuzz::MemoryFile* streamed) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  FileInfoRecord info;
  if (!ReadsByBands(input, 1, &info)) return;
  const int64_t height = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
  if (!CheckPixels(static_cast<uint64_t>(info.width), static_cast<uint64_t>(height)).empty()) return;
  for (const bool bmp : {false, true}) {
    BandRows rows(1024);
    if (!rows.Open(input, 1, info).empty()) return;
    streamed->Reset(nullptr, 0);
    if (!bmp) {
      Require(StreamPng(streamed->path(), rows, png_codec::PngOptions()).empty(), "an image read by bands is written as PNG");
      continue;
    }
    std::string error;
    const int32_t depth = StreamDefaultDepth(FMT_BMP, rows, &error);
    Require(error.empty(), "an image read by bands is read again");
    if (!StreamsAt(rows.Image(), depth)) continue;
    Require(StreamBitmap(streamed->path(), rows, FMT_BMP, depth).empty(), "an image read by bands is saved");
    SourceImage image;
    Require(LoadInputSource(input, 1, Switches{true}, &image).empty(), "an image read by bands loads whole");
    held->Reset(nullptr, 0);
    Require(SaveImage(held->path(), image, FMT_BMP, depth, 0, -1).empty(), "the held image is saved");
    Require(held->Contents() == streamed->Contents(), "an image saved by bands is the held image's bytes");
  }
}

}  // namespace

// Longer inputs only make longer directories and images, not new code.
BMPF_FUZZ_DEFAULT_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using bmpf_fuzz::Require;
  using namespace bmpf_tool;
  static bmpf_fuzz::MemoryFile* in = new bmpf_fuzz::MemoryFile;
  static bmpf_fuzz::MemoryFile* out = new bmpf_fuzz::MemoryFile;
  static bmpf_fuzz::MemoryFile* banded = new bmpf_fuzz::MemoryFile;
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
  if (pages >= 1) CheckStreamed(input, out, banded);
  return 0;
}
